// The INI document: parsing keeps every byte, and a write of one key changes no other
// section's or key's value, and the key reads back what was written.
//
// The input is four parts cut at "\n--8<--\n": the file's bytes, a section name, a key
// name and a value. Names that cannot be written as such (blanks around them, a line end,
// "]" in a section, "=" in a key, a key that looks like a section) are skipped. Every name
// that the file's lines suggest, in any letter case the file has, is read before and after
// the write.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "IniFile.h"

using namespace xkt;
using namespace xkt::fuzz;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Writable(std::string_view name, std::string_view forbidden) {
    return !name.empty() && Trim(name) == name && name.find_first_of("\r\n") == std::string_view::npos &&
           name.find_first_of(forbidden) == std::string_view::npos;
}

// What a read returns of a value written as `value`.
std::string ReadBack(std::string value) {
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    std::string_view v = Trim(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, kMaxIniValueLength));
}

// Section and key names that lines of the file could hold: split at CR and at LF.
void Candidates(std::string_view bytes, std::set<std::string>& sections, std::set<std::string>& keys) {
    size_t start = 0;
    while (start <= bytes.size() && sections.size() + keys.size() < 40) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = Trim(bytes.substr(start, end - start));
        if (!line.empty() && line.front() == '[') {
            sections.emplace(Trim(line.substr(1, line.find(']') == std::string_view::npos ? line.npos : line.find(']') - 1)));
        } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            keys.emplace(Trim(line.substr(0, eq)));
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts = SplitParts(data, size, 4);
    const std::string& bytes = parts[0];
    const std::string& section = parts[1];
    const std::string& key = parts[2];
    const std::string& value = parts[3];

    IniDocument doc = IniDocument::Parse(bytes);
    if (doc.Bytes() != bytes) Fail("parsing and writing back changes the file");
    if (!Writable(section, "]") || !Writable(key, "=") || key.front() == '[') return 0;

    std::set<std::string> sections{section}, keys{key};
    Candidates(bytes, sections, keys);
    const std::string kMissing = "\x01(missing)";
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> before;
    for (const std::string& s : sections)
        for (const std::string& k : keys)
            if (!(SameName(s, section) && SameName(k, key))) before.push_back({{s, k}, doc.ReadString(s, k, kMissing)});

    doc.WriteString(section, key, value);

    if (doc.ReadString(section, key, kMissing) != ReadBack(value)) Fail("the key written does not read back");
    for (const auto& [name, old] : before)
        if (doc.ReadString(name.first, name.second, kMissing) != old)
            Fail("the write changed [" + name.first + "] " + name.second);
    // What was written survives a trip through bytes.
    const IniDocument again = IniDocument::Parse(doc.Bytes());
    if (again.Bytes() != doc.Bytes() || again.ReadString(section, key, kMissing) != ReadBack(value))
        Fail("the written file reads back otherwise");
    for (const auto& [name, old] : before)
        if (again.ReadString(name.first, name.second, kMissing) != old)
            Fail("the written file reads [" + name.first + "] " + name.second + " otherwise");
    return 0;
}
