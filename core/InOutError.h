// The error raised by every failed file operation: a Windows-numbered code and its message.
#pragma once

#include <stdexcept>
#include <string>

namespace xkt {

// Codes of the text layer itself (the others are system error numbers in Windows numbering).
namespace ioerr {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;       // "Invalid filename"
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kFileNotBound = 102;     // opening a LineFile never bound
inline constexpr int kFileNotOpen = 103;      // closing or writing a closed LineFile
inline constexpr int kNotOpenForInput = 104;  // reading one not open for reading
inline constexpr int kNotOpenForOutput = 105; // writing one open for reading; unknown file kind
inline constexpr int kDiskFull = 112;
inline constexpr int kInvalidName = 123;
inline constexpr int kNameTooLong = 206;
}  // namespace ioerr

// "File not found" for 2, "Invalid filename" for 3, "Too many open files" for 4,
// "File access denied" for 5, "I/O error N" for every other code.
std::string InOutErrorMessage(int code);

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code) : std::runtime_error(InOutErrorMessage(code)), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

}  // namespace xkt
