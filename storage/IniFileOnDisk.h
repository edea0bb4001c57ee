// The settings file on the disk: reading and writing an IniDocument as a file (POSIX).
//
// Only a regular file is ever read or written; symbolic links are followed. A device, FIFO
// or socket in the file's place is refused before it is read (never a wait for a writer,
// never an endless stream) and so is a file larger than kMaxIniFileSize.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

#include "IniFile.h"

namespace xkt {

// The largest settings file that is read; ours is about 1 KiB.
inline constexpr std::size_t kMaxIniFileSize = std::size_t{16} << 20;

// Failures of the settings file that have no errno of their own.
enum class IniFileError {
    NotARegularFile = 1,  // a device, FIFO or socket where the file should be
};
const std::error_category& IniFileCategory();
std::error_code make_error_code(IniFileError error);

}  // namespace xkt

template <>
struct std::is_error_code_enum<xkt::IniFileError> : std::true_type {};

namespace xkt {

// Reads the file at `path`, or returns nothing when there is no such file: the name, or a
// folder on its way, does not exist (a dangling link included; an empty path too). Any other
// failure throws std::system_error: a folder gives EISDIR, a device, FIFO or socket
// IniFileError::NotARegularFile, a file over kMaxIniFileSize EFBIG.
std::optional<IniDocument> LoadIniDocumentIfPresent(const std::string& path);

// The same, with an empty document for a missing file.
IniDocument LoadIniDocument(const std::string& path);

// Writes `document` to the file at `path`, which symbolic links lead to: the links stay, and
// a link whose target does not exist yet gets it created (missing folders too, mode 0700).
// A file that a user sees as read-only (a regular file without any write permission bit, or
// one that access(2) says this process may not write) is refused, also for root; so is
// anything but a regular file. Throws std::system_error on failure.
//
// Normally the bytes go to a new file beside the old one, which is given the old file's
// owner, group and permissions, flushed to the disk and renamed over it: a failure leaves the
// old file untouched, and a reader sees either the old or the new file. A new file follows
// the umask.
//
// Two files are rewritten in place instead, because a new file would take something from
// them: a file with several hard links (the other names would keep the old bytes), and a
// file whose owner and group the saver cannot give a new file (another user's file writable
// by the saver's group: the saver would take it over). In place, disk space for the new
// bytes is reserved before the first byte changes where the file system can, and a write
// that fails puts the old bytes back where the system still lets it; what is not guaranteed
// is the state after a crash or power loss in the middle of the write, nor what a reader
// sees while it runs: there the file may hold a mix of old and new bytes.
void SaveIniDocument(const std::string& path, const IniDocument& document);

}  // namespace xkt
