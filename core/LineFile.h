// Line-oriented text files: the layer through which the analysis reads its input and
// writes its outputs.
//
// Text model of an input: its content is its bytes up to the first 0x1A (Ctrl-Z) or the
// physical end. A line end is CR, or CR LF; an LF not preceded by CR is an ordinary byte.
// A line holds any byte but CR and 0x1A; a final line end adds no empty line.
// Every written line ends in CR LF. Every system read and write moves at most 128 bytes:
// a disk file receives its data in blocks of exactly 128 bytes while lines are written and
// the rest at CloseLineFile; a character device receives each line as it is written.
//
// Every failure raises EInOutError with a Windows-numbered code (see InOutError.h).
// Between the LineFiles of one process a file (device and inode) is shared as on Windows:
// a reader admits other writers but no other reader, a writer admits readers only, and an
// appender (read and write access) admits readers only while no one may read it
// alongside another reader. A conflicting open fails with code 32 before it changes the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xkt {

class LineFile {
public:
    enum class Mode { Closed, Reading, Writing };
    static constexpr size_t kBufferSize = 128;

    LineFile() = default;
    // A file still open is written out (errors ignored) and closed.
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Sets the name (file-system bytes) and the mode closed; touches no file. The caller
    // closes an open LineFile before binding it again.
    void BindFileName(std::string name);
    // Opens the existing file for reading from its first byte.
    void OpenForReading();
    // Creates the file, or empties it, and opens it for writing at offset 0. An empty name
    // is the process's standard output (code 105 where there is none).
    void CreateForWriting();
    // Opens the existing file for writing at its end, after cutting a 0x1A found among
    // its last 128 bytes (and everything after it).
    void OpenForAppending();

    // True when no byte of content is left. Consumes nothing.
    bool AtEndOfFile();
    // The next line without its line end; the empty string at the end.
    std::string ReadTextLine();
    // The same, into `line` (whose capacity is reused).
    void ReadTextLine(std::string& line);
    // The bytes of `text`, then CR LF.
    void WriteTextLine(std::string_view text);
    // Writes out what is buffered and closes. A failed write out leaves the file open for
    // writing; a failed system close leaves it closed.
    void CloseLineFile();

    Mode mode() const { return mode_; }
    const std::string& name() const { return name_; }

    // Whether this process has a standard output that an empty output name can write to.
    // A windowed program has none: it sets this to false, and such an open fails with 105.
    static void SetStandardOutputAvailable(bool available);

private:
    void Open(Mode mode, bool append);
    void Refill();
    void FlushBuffer();
    void ReleaseHandle();  // closes the descriptor, unregisters it; never throws

    std::string name_;
    bool bound_ = false;
    Mode mode_ = Mode::Closed;
    int fd_ = -1;
    bool ownsFd_ = false;       // false for the standard output
    bool lineEndFlush_ = false; // character devices get every line at once
    bool physicalEnd_ = false;
    size_t pos_ = 0;            // next byte in buf_
    size_t end_ = 0;            // valid bytes in buf_ while reading
    long shareToken_ = -1;      // this open's entry in the process's share table
    char buf_[kBufferSize];
};

// True when `name` names an existing entry that is not a folder, found by looking it up
// in its folder without opening it.
bool FileNameExists(const std::string& name);

}  // namespace xkt
