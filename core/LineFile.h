// Line-oriented text files: the layer through which the analysis reads its input and
// writes its outputs (Linux choices in PORTING.md).
//
// Reading. The content of an input is its bytes up to the first 0x1A (Ctrl-Z) or the
// physical end (a read that returns no bytes), which behaves as a 0x1A at that place;
// nothing after it is ever read. A line end is CR, together with an LF that immediately
// follows it; an LF not preceded by CR is an ordinary byte. A line is the bytes up to the
// next line end or the end of the content: any byte but CR and 0x1A, 0x00 included. A file
// has as many lines as line ends, plus one when bytes follow the last line end, so a final
// CR LF adds no empty line and empty content has no lines. The 128-byte buffer is refilled
// by one read only when a byte is needed and none is left; AtEndOfFile's refill of an empty
// buffer is the only read ahead. A CR is consumed, then the byte after it is looked at
// (refilling if need be) and consumed when it is an LF. 0x1A is never consumed. Each
// refill marks where the buffer's CRs lie, so finding a line's end is a bit search.
//
// Writing. Every written line is its bytes, unchanged, then CR LF. Bytes go through the
// 128-byte buffer, which is written out by one write the moment it holds 128 bytes, so a
// disk file receives blocks of exactly 128 bytes while lines are written and the rest at
// CloseLineFile. A character device (the line-end flag) also gets the buffer after each
// line. A write that fails raises; its bytes are dropped and the file stays open. A pipe
// whose reader has gone fails the write with 109 (EPIPE) and never ends the process.
//
// Opening. OpenForReading opens an existing file (a folder is refused with 5).
// CreateForWriting creates or empties the file; OpenForAppending opens an existing one,
// cuts it at the first 0x1A among its last 128 bytes and writes at its end; CreateOrAppend
// creates a file where none is and appends to whatever is there by then, so that it never
// empties one. No open waits for the other end of a FIFO: a FIFO output without a reader
// fails at once with 233 (ERROR_PIPE_NOT_CONNECTED), one with a reader is opened for
// writing only and streams to it. A regular file under a lease is waited for. A regular file
// without any write permission bit is refused for writing with 5, also for root. An
// empty name is the standard stream: standard input for reading, standard output for the
// two writing opens (never closed by this layer; 105 when SetStandardOutputAvailable(false)
// was called or the descriptor is not open; 6 for standard input in that case). Opening an
// open LineFile first closes it as CloseLineFile does; when that close fails, the open fails
// with its error. An open that fails leaves the LineFile closed, holding no descriptor and
// with the file unchanged.
//
// Sharing. Opens of one regular file (device and inode) are admitted as by Windows'
// CreateFile: reading takes access read and shares write, creating takes write and shares
// read, appending takes read and write and shares read; a conflicting open fails with 32
// before it changes the file. Between processes, open-file-description locks enforce what
// they can (FileShareTable.h says what they cannot). Standard output takes part as the
// file it is: a regular file there is shared as an appended output.
//
// The system's side is SystemFile.h: Win32 calls on Windows, POSIX calls elsewhere.
// Failures raise EInOutError with a Windows code (on POSIX SystemErrors.h maps errno: failures of
// opens and names by WindowsErrorCode, of reads, writes and closes by WindowsDataErrorCode),
// naming the file and carrying the system's reason. Misuse:
// opening an unbound LineFile 102; closing or writing a closed one 103; reading or the end
// test on one not open for reading 104; writing one open for reading 105.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SystemFile.h"  // also FileNameExists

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

    // Sets the name (file-system bytes, any length: the system judges it) and the mode
    // closed, and empties the buffer. The caller closes an open LineFile first; one still
    // open is closed as by the destructor (buffer written out, errors ignored).
    void BindFileName(std::string name);
    // Opens the existing file for reading from its first byte. Missing: 2 (3 when its
    // folder is missing too); a folder: 5; shared in conflict: 32.
    void OpenForReading();
    // Creates the file, or empties it (after the sharing check), and opens it for writing
    // at offset 0. An empty name is the process's standard output (105 where there is none).
    void CreateForWriting();
    // Opens the existing file for writing at its end, after cutting a 0x1A found among
    // its last 128 bytes (and everything after it).
    void OpenForAppending();
    // Creates the file exclusively; when a file of that name exists by then (or a link
    // names a missing one), opens it as OpenForAppending does. What exists is never
    // emptied: the analysis run opens an output it found absent this way.
    void CreateOrAppend();
    // OpenForAppending when FileNameExists finds the name, else CreateOrAppend, in one:
    // how the analysis run opens an output. A failed existence test raises as
    // FileNameExists does. Reopening the regular file that this LineFile closed last costs
    // no existence test.
    void AppendOrCreate();

    // True when no byte of content is left. Consumes nothing.
    bool AtEndOfFile() {
        if (mode_ == Mode::Reading && pos_ < end_) return false;  // a byte of content is buffered
        return AtEndOfFileSlow();
    }
    // The next line without its line end; the empty string at the end.
    std::string ReadTextLine();
    // The same, into `line` (whose capacity is reused).
    void ReadTextLine(std::string& line);
    // The same line as a view, valid until the next call on this LineFile: into the buffer
    // when the line lies whole in it or began at most 128 bytes before a refill, else into
    // `spill`.
    std::string_view ReadTextLineView(std::string& spill);
    // Reads the next line as ReadTextLine does, without keeping its bytes.
    void SkipTextLine();
    // Reads to the end of the content and returns how many lines ReadTextLine would have
    // returned on the way (AtEndOfFile before each), making the same reads.
    int64_t CountRemainingLines();
    // The bytes of `text`, then CR LF.
    void WriteTextLine(std::string_view text);
    // Writes out what is buffered and closes. A failed write out leaves the file open for
    // writing; a failed system close leaves it closed.
    void CloseLineFile();

    Mode mode() const { return mode_; }
    // Whether the open file is a regular file (through a link, if need be): one that can
    // be read again from its start.
    bool IsRegularFile() const { return regular_; }
    const std::string& name() const { return name_; }

    // The LineFiles of one command's analysis runs share `ends` (null: none), where their
    // writing to each file ended: a later open of that file for appending then never cuts
    // it before that end, so that no trim takes back lines they wrote. Standard output,
    // when it is a regular file, is written at its descriptor's offset, which neither
    // follows nor keeps such an end: while `ends` is shared, it and a name of the same file
    // are never both written, and the open that would do it fails with 32.
    void ShareWrittenEnds(WrittenEnds* ends) { writtenEnds_ = ends; }

    // Whether this process has standard streams that an empty name can stand for. A
    // windowed program has none: it sets this to false, and such an open fails with 105
    // (writing) or 6 (reading).
    static void SetStandardOutputAvailable(bool available);

private:
    void CloseBeforeOpen();     // an open LineFile is closed first; closed even when that fails
    void Open(OpenHow how);
    void Opened(Mode mode, FileKind kind);  // the state of a LineFile just opened
    void Trim();                // the Ctrl-Z trim of a disk file opened for appending
    void ClaimStandardOutput(); // standard output, a disk file, is opened for writing
    bool Refill();              // false when no byte of content is left
    bool AtEndOfFileSlow();
    size_t FindCr() const;
    void ConsumeLineEnd();
    void ReadRestOfLine(std::string* line);  // line may be null: the bytes are dropped
    void FlushBuffer();         // writes buf_[0, pos_); the bytes are dropped when it fails
    void RecordWrittenEnd();    // tells writtenEnds_ where the writing to this file ended
    void Release();             // closes; raises when the system's close fails
    void ReleaseQuietly();      // closes, ignoring errors
    void CloseQuietly();        // what the destructor does: write out, ignore errors, close

    std::string name_;
    bool bound_ = false;
    Mode mode_ = Mode::Closed;
    SystemFile file_;           // the platform's side of the open file
    bool lineEndFlush_ = false; // character devices get every line at once
    bool regular_ = false;      // the open file is a regular file
    WrittenEnds* writtenEnds_ = nullptr;
    uint64_t writeEnd_ = 0;     // writing: the offset after the last byte written
    bool wrote_ = false;        // writing: a byte has been written since the open
    // Reading: buf_[pos_, end_) is the content not yet consumed. A refill that meets a 0x1A
    // ends end_ there; it, or a read that returned no bytes, sets contentEnded_: the
    // content ends at end_ and no read follows.
    bool contentEnded_ = false;
    uint64_t crBits_[2] = {};   // reading: bit i set when buf_[i] is a CR, for i < end_
    size_t pos_ = 0;            // next byte in buf_ (reading), bytes held (writing)
    size_t end_ = 0;            // end of the content in buf_ while reading
    // The buffer, buf() = area_ + kCarry. The kCarry bytes before it take the start of a
    // line that a refill is about to overwrite, so that the whole line lies in one piece
    // right before the rest of its bytes.
    static constexpr size_t kCarry = 128;
    alignas(64) char area_[kCarry + kBufferSize] = {};
    char* buf() { return area_ + kCarry; }
    const char* buf() const { return area_ + kCarry; }
};


}  // namespace xkt
