// The operating-system side of a LineFile: one open file and the few calls the layer makes
// on it. Everything above it (the 128-byte buffer, the line rules, the Ctrl-Z trim, the
// failure rules) is common; this interface has one implementation per platform, each in
// one file chosen by the build: SystemFilePosix.cpp and SystemFileWin32.cpp.
//
// Names are UTF-8 bytes on both platforms. Every failure raises EInOutError with a Windows
// code (on Windows the code GetLastError gives, on POSIX the errno mapped by SystemErrors.h),
// the file's name as opened and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "WrittenEnds.h"

namespace xkt {

// The three opens, with Windows' access, sharing and creation:
//   Read    GENERIC_READ,                 shares write, OPEN_EXISTING
//   Create  GENERIC_WRITE,                shares read,  created or emptied
//   Append  GENERIC_READ | GENERIC_WRITE, shares read,  OPEN_EXISTING
//   CreateOrAppend  created exclusively (CREATE_NEW) as Create; where a file is by then,
//           opened as Append, so that nothing that exists is ever emptied
//   AppendOrCreate  Append when FileNameExists would find the name, else CreateOrAppend:
//           the analysis run's open of an output, the existence test made with the open
//           where the platform can (a failed test raises as FileNameExists does)
// An open that conflicts with another open of the file (of this process or, as far as
// the platform enforces it, of another) fails with 32 and changes nothing.
enum class OpenHow { Read, Create, Append, CreateOrAppend, AppendOrCreate };

// What an open for writing got. A character device (a console, a terminal) gets every
// line at once; anything else is buffered.
enum class FileKind { Disk, CharacterDevice, Other };

class SystemFile {
public:
    SystemFile() = default;
    // A file still open is closed; errors are ignored.
    ~SystemFile();
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    // Opens the named file (not empty). A folder is refused with 5, also for reading; a
    // read-only file is refused for writing with 5. A kind the system cannot tell fails a
    // writing open with 105. On failure nothing is held and the file is unchanged.
    // `appends` tells whether the file was opened to be appended to (Append, or
    // CreateOrAppend that found a file): the caller then trims it.
    FileKind Open(const std::string& name, OpenHow how, bool& appends);
    // The process's standard input (Read) or standard output (Create, Append), which Close
    // never closes. Without one: 6 for reading, 105 for writing. A buffered standard output
    // is shared like a named file: a second writer in this process fails with 32.
    FileKind OpenStandard(OpenHow how);

    // Up to `n` bytes from the current position; 0 at the physical end.
    size_t Read(char* buf, size_t n);
    // All `n` bytes, by one call where the system takes them at once.
    void Write(const char* buf, size_t n);

    // The Ctrl-Z trim of a file opened with Append: its size; the bytes from `offset` to
    // the end (at most `n`); cutting it to `length` bytes; and where writing starts.
    uint64_t Size();
    size_t ReadAt(uint64_t offset, char* buf, size_t n);
    void CutAt(uint64_t length);
    void WriteFrom(uint64_t offset);
    // Which file is open (a regular file, by name or as standard output); false when the
    // system cannot tell.
    bool Identity(FileIdentity& file);

    // Closes the file (a standard stream stays open). Nothing is held afterwards, also
    // when the system's close fails, which raises.
    void Close();
    // The same, ignoring every error.
    void CloseQuietly() noexcept;
    bool IsOpen() const { return handle_ != kNoHandle; }

    // Whether this process has standard streams (a windowed program has none).
    static void SetStandardStreamsAvailable(bool available);

private:
    static constexpr intptr_t kNoHandle = -1;

    std::string name_;             // as opened, for the errors it raises ("" for a standard stream)
    intptr_t handle_ = kNoHandle;  // a descriptor or a HANDLE
    bool owns_ = false;            // false for the standard streams
    long shareToken_ = -1;         // POSIX: this open's entry in the share table
#ifdef _WIN32
    bool sharesStdout_ = false;    // this open holds the buffered standard output
#endif
    bool pipe_ = false;            // POSIX: a pipe or FIFO, whose reader may have gone
    int64_t writeOffset_ = -1;     // POSIX: where an appended file is written next
    uint64_t size_ = 0;            // POSIX: the size found when the file was opened
    bool regular_ = false;         // POSIX: a regular file
    FileIdentity identity_;        // POSIX: its device and inode
    // POSIX: the name of the regular file this object last closed, opened by name; empty
    // when the last file was anything else. AppendOrCreate of that name opens it at once.
    std::string lastRegularName_;
};

// True when `name` names an existing entry that is not a folder, found without opening it
// (a directory search on Windows, stat(2) on POSIX: a dangling link is absent). A file
// that may not be read counts as present. An empty name, one holding a NUL byte, or one
// the system cannot take counts as absent.
bool FileNameExists(const std::string& name);

}  // namespace xkt
