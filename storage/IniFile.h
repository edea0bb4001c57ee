// Our own INI document, with the rules of the Windows profile-string functions. It works on
// bytes in memory only; IniFileOnDisk.h reads and writes it as a file.
//
// A file is kept as its lines, each with the bytes that end it, so that a write changes only
// the line it must and every other byte of the file stays as it was. Text is bytes
// (Windows-1250); nothing is converted.
//
// Line ends, as Windows' profile reader takes them: a line ends at LF (CRs before it are
// blanks at the end of the line), and at CR alone only where no LF follows anywhere in the
// rest of the file. So a CR-only file reads line by line, while a lone CR inside a file of
// LF or CR LF lines is part of its line.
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

// Raised when the settings file cannot be written ("Unable to write to XKTCut.ini") or read
// ("Unable to read <path>: <reason>").
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniDocument {
public:
    IniDocument() = default;
    // Splits a file's bytes into lines. Never fails: any bytes are a document.
    static IniDocument Parse(std::string_view bytes);

    // The value of `key` in `section`, or `defaultValue` unchanged when the section or key
    // is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Whether the document has a section named `section`.
    bool HasSection(std::string_view section) const;

    // Replaces the value of `key` where the key stands (the line keeps its end), or adds
    // "key=value" after the last non-blank line of the section, or adds the section at the
    // end of the file. New lines end with CR LF; so do the lines before a new line that
    // ended in CR alone, which would otherwise run into one line with it. A CR or LF inside
    // `value` is written as a blank, so that a value can never split into lines of its own.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes: Parse(bytes).Bytes() == bytes.
    std::string Bytes() const;

private:
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\r\n", "\n", "\r" or "" (a last line without one)
    };
    // Lines [begin, end) of the first section named `section`; begin is the header's index.
    // Returns false when the file has no such section.
    bool FindSection(std::string_view section, std::size_t& begin, std::size_t& end) const;
    // Index of the first key line named `key` in lines (begin, end), or `end`.
    std::size_t FindKey(std::string_view key, std::size_t begin, std::size_t end) const;
    void InsertLine(std::size_t index, std::string text);

    std::vector<Line> lines_;
};

}  // namespace xkt
