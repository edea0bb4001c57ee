// The error raised by every failed file operation: a Windows-numbered code and its message,
// with the file concerned and the system's own reason for whoever reports it.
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

// what() is always InOutErrorMessage(code()): the file and the reason travel beside it, so
// that a report can name them without changing the message.
class EInOutError : public std::runtime_error {
public:
    // A failure that concerns no particular file.
    explicit EInOutError(int code) : std::runtime_error(InOutErrorMessage(code)), code_(code) {}
    // A failure of the file `fileName`, named as the program opened it (relative names
    // against the current directory of that moment; empty for a standard stream), with
    // the system's words for it (empty when the system gave none).
    EInOutError(int code, std::string fileName, std::string reason = std::string())
        : std::runtime_error(InOutErrorMessage(code)), code_(code), concernsFile_(true),
          fileName_(std::move(fileName)), reason_(std::move(reason)) {}

    int code() const { return code_; }
    bool concernsFile() const { return concernsFile_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& reason() const { return reason_; }

private:
    int code_;
    bool concernsFile_ = false;
    std::string fileName_;
    std::string reason_;
};

}  // namespace xkt
