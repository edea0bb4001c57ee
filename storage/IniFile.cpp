/*
 * Turns a settings file's bytes into a list of lines, each kept with its own line ending, finds
 * sections and keys in it, and edits it, so that Bytes gives back every untouched line byte for
 * byte. Parse builds the list that every later call works on. ReadString and WriteString both look
 * up a section with FindSection and then a key inside it with FindKey. Those two recognise lines
 * through SectionName and KeyAndValue. WriteString adds lines only through InsertLine, which first
 * changes the endings of any CR-only lines before the new one.
 */
#include "IniFile.h"

#include <utility>

namespace xkt {

namespace {

// The six ASCII whitespace bytes. A Windows-1250 byte above 127 never counts as a blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only A to Z are folded, so a non-ASCII letter matches only the same byte.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The name of a section line, or false when the line is no section line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    // A header without "]" gets npos here, and substr then takes the rest of the line: "[abc"
    // names section "abc". Any text after "]" is ignored.
    const std::size_t close = line.find(']');
    name = TrimBlanks(line.substr(0, close));
    return true;
}

// The key and raw value of a key line, or false when the line is none.
bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view probe;
    // A line such as "[a=b]" is a section line, so it can never be a key even though it holds "=".
    if (SectionName(line, probe)) return false;
    // The search runs on the whole line and stops at the first "=": "a=b=c" gives key "a" and
    // value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    return true;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
    // Up to the last LF, lines end at LF; after it, at CR.
    const std::size_t lastLf = bytes.rfind('\n');
    // Example: for "x\ry\n", lastLf is 3 and crRegion is 4, so the whole of "x\ry" is one line.
    // For "a\nb\rc", crRegion is 2, and "b" and "c" become lines of their own.
    const std::size_t crRegion = lastLf == std::string_view::npos ? 0 : lastLf + 1;
    IniDocument doc;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Line line;
        if (pos < crRegion) {
            // Because pos is below crRegion, an LF exists at or after pos, so this find never
            // returns npos.
            const std::size_t lf = bytes.find('\n', pos);
            // The test lf > pos keeps an empty line "\n" from reading the byte before it. Only one
            // CR is stripped: "a\r\r\n" keeps "a\r", and TrimBlanks later ignores that CR.
            const bool crlf = lf > pos && bytes[lf - 1] == '\r';
            line.text = std::string(bytes.substr(pos, (crlf ? lf - 1 : lf) - pos));
            line.ending = crlf ? "\r\n" : "\n";
            pos = lf + 1;
        } else {
            const std::size_t cr = bytes.find('\r', pos);
            if (cr == std::string_view::npos) {
                line.text = std::string(bytes.substr(pos));
                pos = bytes.size();
            } else {
                line.text = std::string(bytes.substr(pos, cr - pos));
                line.ending = "\r";
                pos = cr + 1;
            }
        }
        // Empty input gives no lines at all. An unterminated last line keeps an empty ending.
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

bool IniDocument::FindSection(std::string_view section, std::size_t& begin,
                              std::size_t& end) const {
    std::string_view name;
    std::size_t i = 0;
    for (; i < lines_.size(); ++i)
        if (SectionName(lines_[i].text, name) && NamesEqual(name, section)) break;
    if (i == lines_.size()) return false;
    begin = i;
    // The section ends at the next header of any name, so a later section with the same name is
    // never read or written.
    for (end = i + 1; end < lines_.size(); ++end)
        if (SectionName(lines_[end].text, name)) break;
    return true;
}

std::size_t IniDocument::FindKey(std::string_view key, std::size_t begin,
                                 std::size_t end) const {
    std::string_view k, v;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (KeyAndValue(lines_[i].text, k, v) && NamesEqual(k, key)) return i;
    return end;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    std::size_t begin = 0, end = 0;
    if (!FindSection(section, begin, end)) return std::string(defaultValue);
    const std::size_t at = FindKey(key, begin, end);
    if (at == end) return std::string(defaultValue);
    std::string_view k, value;
    KeyAndValue(lines_[at].text, k, value);
    // A value of one character, or one that starts and ends with different quotes, keeps its
    // quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // The length limit applies after the quotes are removed: a value of 2000 bytes returns its
    // first 1023.
    return std::string(value.substr(0, kMaxIniValueLength));
}

bool IniDocument::HasSection(std::string_view section) const {
    std::size_t begin = 0, end = 0;
    return FindSection(section, begin, end);
}

void IniDocument::InsertLine(std::size_t index, std::string text) {
    // The new line's LF would join the CR-only lines before it (they come last in a file
    // and run up to it) into one line, and the line before it may be an unterminated last
    // line: all of them end in CR LF from now on.
    for (std::size_t i = index; i-- > 0;) {
        std::string& ending = lines_[i].ending;
        if (ending != "\r" && !ending.empty()) break;
        ending = "\r\n";
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), "\r\n"});
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';

    std::size_t begin = 0, end = 0;
    if (!FindSection(section, begin, end)) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        // The header inserted just above already ends in CR LF, so this second insert changes no
        // earlier line.
        InsertLine(lines_.size(), std::string(key) + "=" + clean);
        return;
    }
    const std::size_t at = FindKey(key, begin, end);
    if (at != end) {
        // The key keeps the spelling it has in the file.
        std::string_view k, v;
        KeyAndValue(lines_[at].text, k, v);
        // The blanks around the key and "=", and the old value with its quotes, are all dropped.
        lines_[at].text = std::string(k) + "=" + clean;
        return;
    }
    std::size_t last = begin;
    // The loop walks back from end-1 to begin+1, so blank lines before the next header stay after
    // the new key. In a section holding only blanks, last stays at the header and the key goes
    // right under it.
    for (std::size_t i = end; i-- > begin + 1;) {
        if (!TrimBlanks(lines_[i].text).empty()) {
            last = i;
            break;
        }
    }
    InsertLine(last + 1, std::string(key) + "=" + clean);
}

std::string IniDocument::Bytes() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

}  // namespace xkt
