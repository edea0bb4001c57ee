// Our own INI reading and writing, with the rules of the Windows profile-string functions.
//
// A file is kept as its lines, each with the bytes that end it (CR LF, LF or nothing for an
// unterminated last line), so that a write changes only the line it must and every other
// byte of the file stays as it was. Text is bytes (Windows-1250); nothing is converted.
//
// Reading: a section line is "[name]" (blanks around the line and the name ignored); a key
// line is any other line holding "=", the key being the text before the first "=" and the
// value the rest, both without the blanks around them. Section and key names match without
// regard to ASCII letter case; the first matching section and, in it, the first matching key
// count. A value enclosed in a pair of like quotation marks ("..." or '...') loses them, and
// at most kMaxIniValueLength characters of it are returned.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xkt {

// The longest value a read returns; longer values are cut.
inline constexpr std::size_t kMaxIniValueLength = 1023;

// Raised when the settings file cannot be written: "Unable to write to <name>".
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniDocument {
public:
    IniDocument() = default;
    // Splits a file's bytes into lines; LF-only and CR LF files alike.
    static IniDocument Parse(std::string_view bytes);

    // The value of `key` in `section`, or `defaultValue` unchanged when the section or key
    // is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Replaces the value of `key` where the key stands, or adds "key=value" after the last
    // non-blank line of the section, or adds the section at the end of the file. New lines
    // end with CR LF. A CR or LF inside `value` is written as a blank, so that a value can
    // never split into lines of its own.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes.
    std::string Bytes() const;

private:
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\r\n", "\n" or "" (a last line without one)
    };
    // Lines [begin, end) of the first section named `section`; begin is the header's index.
    // Returns false when the file has no such section.
    bool FindSection(std::string_view section, std::size_t& begin, std::size_t& end) const;
    // Index of the first key line named `key` in lines (begin, end), or `end`.
    std::size_t FindKey(std::string_view key, std::size_t begin, std::size_t end) const;
    void InsertLine(std::size_t index, std::string text);

    std::vector<Line> lines_;
};

// Reads the file at `path`. A missing file (or folder) gives an empty document; any other
// failure throws std::system_error.
IniDocument LoadIniDocument(const std::string& path);

// Replaces the file at `path` with `document`, whole and at once: the bytes go to a new file
// beside it, are flushed to the disk and renamed over the old one, which keeps the old file's
// permissions; a failure leaves the old file untouched. Missing folders are created (mode
// 0700). A file that a user sees as read-only (a regular file without any write permission
// bit, or one that access(2) says this process may not write) is refused, also for root.
// A symbolic link is followed, so the file it names is replaced and the link stays.
// Throws std::system_error on failure.
void SaveIniDocument(const std::string& path, const IniDocument& document);

}  // namespace xkt
