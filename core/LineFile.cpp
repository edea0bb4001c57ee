#include "LineFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FileShareTable.h"
#include "InOutError.h"
#include "SystemErrors.h"

namespace xkt {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr int kInvalidHandle = 6;  // ERROR_INVALID_HANDLE: no standard input to read
constexpr int kWriteFault = 29;    // ERROR_WRITE_FAULT: a write that wrote nothing

bool g_standardStreams = true;

static_assert(sizeof(off_t) == 8, "files over 2 GiB need 64-bit offsets (_FILE_OFFSET_BITS=64)");

constexpr int kPipeNotConnected = 233;  // ERROR_PIPE_NOT_CONNECTED: a FIFO nobody reads

// ---- POSIX calls, each retried when a signal interrupts it ----------------------------

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int StatRetry(const char* path, struct stat* st) {
    for (;;) {
        const int r = stat(path, st);
        if (r == 0 || errno != EINTR) return r;
    }
}

int FstatRetry(int fd, struct stat* st) {
    for (;;) {
        const int r = fstat(fd, st);
        if (r == 0 || errno != EINTR) return r;
    }
}

// Opens an existing file without waiting for the other end of a FIFO (or a device): with
// O_NONBLOCK, a FIFO without a writer opens for reading at once and one without a reader
// fails for writing at once (ENXIO). A regular file under a lease or an NFS delegation
// refuses such an open with EWOULDBLOCK: it is opened again blocking, which waits for the
// holder, as Windows waits for an oplock break. With O_CREAT in `flags`, a missing file
// (the target of a dangling link) is created for everyone to read and write, less the
// umask. Sets `nonBlocking` when the descriptor
// has O_NONBLOCK, which the caller clears once it is open.
int OpenExisting(const char* path, int flags, bool& nonBlocking) {
    nonBlocking = true;
    const int fd = OpenRetry(path, flags | O_NONBLOCK, 0666);  // 0666 where O_CREAT is given
    if (fd >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return fd;
    nonBlocking = false;
    return OpenRetry(path, flags, 0666);
}

// Whether `path` names a FIFO; false for a missing one, which the open then reports.
bool IsFifo(const std::string& path) {
    struct stat st;
    if (StatRetry(path.c_str(), &st) == 0) return S_ISFIFO(st.st_mode);
    if (errno == ENOENT) return false;
    ThrowSystemError(errno, path);
}

// Where an output is appended: a FIFO is opened for writing only (reading it too would
// make the open succeed without a reader, and the sections vanish with the pipe), anything
// else for reading and writing (the Ctrl-Z trim reads its end).
int OpenForAppendingFd(const std::string& path, bool& nonBlocking) {
    return OpenExisting(path.c_str(), IsFifo(path) ? O_WRONLY : O_RDWR, nonBlocking);
}

// 0, or -1 with errno set. No other status flag is ever set here.
int ClearNonBlocking(int fd) {
    int r;
    while ((r = fcntl(fd, F_SETFL, 0)) != 0 && errno == EINTR) {
    }
    return r;
}

void TruncateOrThrow(int fd, off_t length, const std::string& name) {
    while (ftruncate(fd, length) != 0)
        if (errno != EINTR) ThrowDataError(errno, true, name);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which ends the process, the
// window program included. While a pipe is written the signal is held back, and one that
// the write raised is taken away again, so that the write fails with EPIPE like any other.
class SigpipeHeldBack {
public:
    SigpipeHeldBack() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;  // not ours to take away
    }
    ~SigpipeHeldBack() {
        sigset_t pending;
        if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipeSignal_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

private:
    sigset_t pipeSignal_, previous_;
    bool pendingBefore_ = false;
};

// Holds a descriptor (and its share entry) while an open is under way, so that every
// failure leaves nothing open and nothing recorded.
class PendingOpen {
public:
    explicit PendingOpen(int fd) : fd_(fd) {}
    ~PendingOpen() {
        if (fd_ < 0) return;
        ReleaseFileShare(token_);
        close(fd_);
    }
    PendingOpen(const PendingOpen&) = delete;
    PendingOpen& operator=(const PendingOpen&) = delete;

    void SetToken(long token) { token_ = token; }
    long token() const { return token_; }
    int Commit() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
    long token_ = -1;
};

// Marks the CRs among all 128 bytes of `buf` in `crBits` (bit i of word i / 64 for byte i)
// and tells whether a 0x1A is among them; bytes past the last read are looked at too, and
// the caller discounts them. With SSE2 it compares 16 aligned bytes at a time.
bool MarkCrs(const char* buf, uint64_t (&crBits)[2]) {
    static_assert(LineFile::kBufferSize == 128);
#if defined(__SSE2__)
    // Written out, with the bits gathered in locals: stores into crBits inside a loop over a
    // char buffer would be made one by one, as they might change the bytes.
    const __m128i crs = _mm_set1_epi8('\r'), ctrlZs = _mm_set1_epi8(kCtrlZ);
    const auto* blocks = reinterpret_cast<const __m128i*>(buf);
    const __m128i b0 = _mm_load_si128(blocks + 0), b1 = _mm_load_si128(blocks + 1), b2 = _mm_load_si128(blocks + 2),
                  b3 = _mm_load_si128(blocks + 3), b4 = _mm_load_si128(blocks + 4), b5 = _mm_load_si128(blocks + 5),
                  b6 = _mm_load_si128(blocks + 6), b7 = _mm_load_si128(blocks + 7);
    const auto cr = [&](__m128i b, int shift) {
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, crs)))) << shift;
    };
    crBits[0] = cr(b0, 0) | cr(b1, 16) | cr(b2, 32) | cr(b3, 48);
    crBits[1] = cr(b4, 0) | cr(b5, 16) | cr(b6, 32) | cr(b7, 48);
    const __m128i z = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b0, ctrlZs), _mm_cmpeq_epi8(b1, ctrlZs)),
                     _mm_or_si128(_mm_cmpeq_epi8(b2, ctrlZs), _mm_cmpeq_epi8(b3, ctrlZs))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b4, ctrlZs), _mm_cmpeq_epi8(b5, ctrlZs)),
                     _mm_or_si128(_mm_cmpeq_epi8(b6, ctrlZs), _mm_cmpeq_epi8(b7, ctrlZs))));
    return _mm_movemask_epi8(z) != 0;
#else
    bool ctrlZ = false;
    uint64_t words[2] = {};
    for (int i = 0; i < 128; ++i) {
        words[i / 64] |= uint64_t(buf[i] == '\r') << (i % 64);
        ctrlZ |= buf[i] == kCtrlZ;
    }
    crBits[0] = words[0];
    crBits[1] = words[1];
    return ctrlZ;
#endif
}

// The lowest `n` bits (0 to 64) set.
uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

}  // namespace

LineFile::~LineFile() {
    if (mode_ != Mode::Closed) CloseQuietly();
}

void LineFile::SetStandardOutputAvailable(bool available) { g_standardStreams = available; }

void LineFile::BindFileName(std::string name) {
    if (mode_ != Mode::Closed) CloseQuietly();
    name_ = std::move(name);
    bound_ = true;
    pos_ = end_ = 0;
}

void LineFile::OpenForReading() { Open(How::Read); }

void LineFile::CreateForWriting() { Open(How::Create); }

void LineFile::OpenForAppending() { Open(How::Append); }

void LineFile::CreateOrAppend() { Open(How::CreateOrAppend); }

void LineFile::Open(How how) {
    CloseBeforeOpen();
    if (!bound_) throw EInOutError(ioerr::kFileNotBound);
    if (name_.empty())
        OpenStandardStream(how == How::Read ? Mode::Reading : Mode::Writing);
    else
        OpenNamed(how);
}

// An open LineFile is closed as CloseLineFile does. When that fails, the open fails with
// its error and, like every failed open, leaves the LineFile closed and holding nothing: a
// buffer that could not be written out is dropped with the descriptor.
void LineFile::CloseBeforeOpen() {
    if (mode_ == Mode::Closed) return;
    try {
        CloseLineFile();
    } catch (...) {
        if (mode_ != Mode::Closed) ReleaseDescriptor();
        throw;
    }
}

void LineFile::OpenStandardStream(Mode mode) {
    const bool reading = mode == Mode::Reading;
    const int unavailable = reading ? kInvalidHandle : ioerr::kNotOpenForOutput;
    const int fd = reading ? STDIN_FILENO : STDOUT_FILENO;
    if (!g_standardStreams) throw EInOutError(unavailable, name_);
    struct stat st;
    if (FstatRetry(fd, &st) != 0) {
        if (errno == EBADF) throw EInOutError(unavailable, name_, SystemReason(errno));  // not open
        ThrowSystemError(errno, name_);
    }
    // Standard output is the file it is. A regular file there exists, so it is shared as an
    // appended output is: redirected onto the input, or onto an output that a channel
    // writes, it fails with 32 before anything is written. A pipe is one file too: two
    // LineFiles writing it at once would tear each other's lines. A character device gets
    // every line whole, so it is shared freely. The descriptor is inherited and never
    // closed here, so it takes no lock between processes (none would end with the run).
    long token = -1;
    if (!reading && !S_ISCHR(st.st_mode)) {
        const unsigned access = S_ISREG(st.st_mode) ? (share::kRead | share::kWrite) : share::kWrite;
        token = AcquireFileShare(fd, st, access, share::kRead, false);
        if (token < 0) throw EInOutError(ioerr::kSharingViolation, name_);
    }
    fd_ = fd;
    ownsFd_ = false;
    shareToken_ = token;
    regular_ = S_ISREG(st.st_mode);
    pipe_ = S_ISFIFO(st.st_mode);
    lineEndFlush_ = !reading && S_ISCHR(st.st_mode);
    contentEnded_ = false;
    writeOffset_ = -1;
    pos_ = end_ = 0;
    mode_ = mode;
}

void LineFile::OpenNamed(How how) {
    if (name_.find('\0') != std::string::npos) throw EInOutError(ioerr::kInvalidName, name_);
    const char* path = name_.c_str();
    const bool reading = how == How::Read;

    // Never O_TRUNC: a file is emptied only after the sharing check has admitted the open,
    // and only by CreateForWriting.
    int fd = -1;
    bool nonBlocking = false;
    bool created = false;
    bool append = how == How::Append;
    switch (how) {
    case How::Read:
        fd = OpenExisting(path, O_RDONLY, nonBlocking);
        break;
    case How::Append:
        fd = OpenForAppendingFd(name_, nonBlocking);
        break;
    case How::Create:
        fd = OpenExisting(path, O_WRONLY, nonBlocking);
        if (fd < 0 && errno == ENOENT) {
            fd = OpenRetry(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0)
                created = true;
            else if (errno == EEXIST)  // a dangling link, or a file that just appeared
                fd = OpenExisting(path, O_WRONLY | O_CREAT, nonBlocking);
        }
        break;
    case How::CreateOrAppend:
        // Created only where nothing is; whatever is there by now is appended to.
        fd = OpenRetry(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            created = true;
        } else if (errno == EEXIST) {
            append = true;
            fd = OpenForAppendingFd(name_, nonBlocking);
            if (fd < 0 && errno == ENOENT)  // a dangling link: its target is created
                fd = OpenExisting(path, O_RDWR | O_CREAT, nonBlocking);
        }
        break;
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO && IsFifo(name_)) throw EInOutError(kPipeNotConnected, name_, "no process reads the FIFO");
        ThrowSystemError(err, name_);
    }
    PendingOpen pending(fd);

    struct stat st;
    if (FstatRetry(fd, &st) != 0) ThrowSystemError(errno, name_);
    if (S_ISDIR(st.st_mode)) throw EInOutError(ioerr::kAccessDenied, name_, SystemReason(EISDIR));
    const bool regular = S_ISREG(st.st_mode);
    // Only the open needed not to wait; reads and writes wait as on any file.
    if (nonBlocking && ClearNonBlocking(fd) != 0) ThrowSystemError(errno, name_);
    // Read-only as the user sees it: root's open succeeds, the layer refuses it all the same.
    if (!reading && regular && !created && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EInOutError(ioerr::kAccessDenied, name_, SystemReason(EACCES));

    if (regular) {
        unsigned access = share::kRead, shareSet = share::kWrite;  // OpenForReading
        if (!reading) {
            access = append ? (share::kRead | share::kWrite) : share::kWrite;
            shareSet = share::kRead;
        }
        int lockError = 0;
        const long token = AcquireFileShare(fd, st, access, shareSet, true, &lockError);
        if (lockError != 0) ThrowSystemError(lockError, name_);
        if (token < 0) throw EInOutError(ioerr::kSharingViolation, name_);
        pending.SetToken(token);

        if (how == How::Create && !created && st.st_size != 0) TruncateOrThrow(fd, 0, name_);
        if (append) {
            // The Ctrl-Z trim: cut the file at the first 0x1A among its last 128 bytes.
            const off_t start = st.st_size > off_t(kBufferSize) ? st.st_size - off_t(kBufferSize) : 0;
            const size_t want = static_cast<size_t>(st.st_size - start);
            size_t got = 0;
            while (got < want) {
                const ssize_t r = pread(fd, buf_ + got, want - got, start + off_t(got));
                if (r < 0) {
                    if (errno == EINTR) continue;
                    ThrowDataError(errno, false, name_);
                }
                if (r == 0) break;
                got += static_cast<size_t>(r);
            }
            off_t end = st.st_size;
            if (const void* z = std::memchr(buf_, kCtrlZ, got)) {
                end = start + (static_cast<const char*>(z) - buf_);
                TruncateOrThrow(fd, end, name_);
            }
            writeOffset_ = end;  // where a seek to the end would have put the file position
        }
    }

    shareToken_ = pending.token();
    fd_ = pending.Commit();
    ownsFd_ = true;
    regular_ = regular;
    pipe_ = S_ISFIFO(st.st_mode);
    lineEndFlush_ = !reading && S_ISCHR(st.st_mode);
    contentEnded_ = false;
    if (!(append && regular)) writeOffset_ = -1;
    pos_ = end_ = 0;
    mode_ = reading ? Mode::Reading : Mode::Writing;
}

bool LineFile::Refill() {
    if (contentEnded_) return false;
    ssize_t r;
    while ((r = read(fd_, buf_, kBufferSize)) < 0)
        if (errno != EINTR) ThrowDataError(errno, false, name_);
    pos_ = 0;
    end_ = static_cast<size_t>(r);
    if (r == 0) contentEnded_ = true;

    // One pass over the buffer marks its CRs in crBits_, so that finding the end of a line
    // is a bit search, and a 0x1A ends the content where it stands: nothing at or after it
    // is ever looked at. Bits at or past end_ (bytes of earlier reads) are cleared.
    if (MarkCrs(buf_, crBits_)) {
        if (const void* z = std::memchr(buf_, kCtrlZ, end_)) {
            end_ = static_cast<size_t>(static_cast<const char*>(z) - buf_);
            contentEnded_ = true;
        }
    }
    crBits_[0] &= LowBits(end_);
    crBits_[1] &= LowBits(end_ > 64 ? end_ - 64 : 0);
    return end_ != 0;
}

// The offset of the first CR at or after pos_ (which is below end_), or end_ when there is
// none.
size_t LineFile::FindCr() const {
    const size_t word = pos_ / 64;
    if (const uint64_t bits = crBits_[word] >> (pos_ % 64)) return pos_ + size_t(__builtin_ctzll(bits));
    if (word == 0 && crBits_[1] != 0) return 64 + size_t(__builtin_ctzll(crBits_[1]));
    return end_;
}

// Consumes the CR at pos_, and the byte after it when that is an LF.
void LineFile::ConsumeLineEnd() {
    ++pos_;
    if (pos_ == end_ && !Refill()) return;
    if (buf_[pos_] == '\n') ++pos_;
}

bool LineFile::AtEndOfFileSlow() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    return pos_ == end_ && !Refill();
}

std::string LineFile::ReadTextLine() {
    std::string line;
    ReadTextLine(line);
    return line;
}

void LineFile::ReadTextLine(std::string& line) {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    line.clear();
    ReadRestOfLine(&line);
}

void LineFile::SkipTextLine() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    ReadRestOfLine(nullptr);
}

std::string_view LineFile::ReadTextLineView(std::string& spill) {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    if (pos_ == end_ && !Refill()) return {};
    const size_t start = pos_, cr = FindCr();
    pos_ = cr;
    // Most lines lie whole in the buffer, with the byte after their CR, or nothing follows
    // them: no refill comes before the next line, so they are handed out where they lie.
    if (cr + 1 < end_ || contentEnded_) {
        if (cr < end_) ConsumeLineEnd();
        return {buf_ + start, cr - start};
    }
    spill.clear();
    spill.append(buf_ + start, cr - start);
    if (cr < end_)
        ConsumeLineEnd();
    else
        ReadRestOfLine(&spill);
    return spill;
}

int64_t LineFile::CountRemainingLines() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput);
    // Every CR ends a line; bytes after the last line end make one line more. An LF right
    // after a CR belongs to its line end, also when the CR was the last byte of a read.
    int64_t lines = 0;
    bool pendingBytes = false;  // bytes of a line that has no end yet
    bool afterCr = false;       // the last byte taken was a CR
    while (pos_ < end_ || Refill()) {
        size_t from = pos_;
        if (afterCr && buf_[from] == '\n') ++from;
        afterCr = false;
        const uint64_t low = from >= 64 ? 0 : crBits_[0] & ~LowBits(from);
        const uint64_t high = crBits_[1] & ~LowBits(from > 64 ? from - 64 : 0);
        if (low | high) {
            lines += __builtin_popcountll(low) + __builtin_popcountll(high);
            const size_t lastCr = high ? 64 + size_t(63 - __builtin_clzll(high)) : size_t(63 - __builtin_clzll(low));
            afterCr = lastCr + 1 == end_;
            size_t rest = lastCr + 1;
            if (rest < end_ && buf_[rest] == '\n') ++rest;
            pendingBytes = rest < end_;
        } else if (from < end_) {
            pendingBytes = true;
        }
        pos_ = end_;
    }
    return lines + (pendingBytes ? 1 : 0);
}

// Takes the bytes up to the line end into `line` (when given), and consumes the line end.
void LineFile::ReadRestOfLine(std::string* line) {
    for (;;) {
        if (pos_ == end_ && !Refill()) return;
        const size_t cr = FindCr();
        if (line) line->append(buf_ + pos_, cr - pos_);
        pos_ = cr;
        if (cr < end_) {
            ConsumeLineEnd();
            return;
        }
    }
}

void LineFile::WriteTextLine(std::string_view text) {
    if (mode_ != Mode::Writing) throw EInOutError(mode_ == Mode::Closed ? ioerr::kFileNotOpen : ioerr::kNotOpenForOutput, name_);
    const char* p = text.data();
    size_t n = text.size();
    // Whenever the buffer fills up it is written out at once.
    while (n >= kBufferSize - pos_) {
        const size_t chunk = kBufferSize - pos_;
        std::memcpy(buf_ + pos_, p, chunk);
        pos_ = kBufferSize;
        FlushBuffer();
        p += chunk;
        n -= chunk;
    }
    std::memcpy(buf_ + pos_, p, n);
    pos_ += n;  // at most 127: room for the CR
    buf_[pos_++] = '\r';
    if (pos_ == kBufferSize) FlushBuffer();
    buf_[pos_++] = '\n';
    if (pos_ == kBufferSize || lineEndFlush_) FlushBuffer();
}

void LineFile::FlushBuffer() {
    const size_t n = pos_;
    pos_ = 0;  // whatever happens, these bytes are not written later
    std::optional<SigpipeHeldBack> held;
    if (pipe_) held.emplace();
    size_t done = 0;
    while (done < n) {
        // An appended file is written at its end as found when it was opened, kept here
        // rather than in the file position (which saves a seek per open).
        const ssize_t w = writeOffset_ < 0 ? write(fd_, buf_ + done, n - done)
                                           : pwrite(fd_, buf_ + done, n - done, writeOffset_);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowDataError(errno, true, name_);
        }
        if (w == 0) throw EInOutError(kWriteFault, name_);
        done += static_cast<size_t>(w);
        if (writeOffset_ >= 0) writeOffset_ += w;
    }
}

void LineFile::CloseLineFile() {
    if (mode_ == Mode::Closed) throw EInOutError(ioerr::kFileNotOpen, name_);
    if (mode_ == Mode::Writing && pos_ > 0) FlushBuffer();  // failure: stays open for writing
    // The LineFile is closed whether or not the system's close succeeds.
    if (const int err = ReleaseDescriptor()) ThrowDataError(err, true, name_);
}

int LineFile::ReleaseDescriptor() {
    ReleaseFileShare(shareToken_);
    shareToken_ = -1;
    const int fd = fd_;
    const bool owns = ownsFd_;
    fd_ = -1;
    ownsFd_ = false;
    mode_ = Mode::Closed;
    lineEndFlush_ = false;
    regular_ = false;
    pipe_ = false;
    contentEnded_ = false;
    writeOffset_ = -1;
    pos_ = end_ = 0;
    // Linux releases the descriptor even when close fails: never retry it. EINTR is no failure.
    if (owns && close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

void LineFile::CloseQuietly() {
    if (mode_ == Mode::Writing && pos_ > 0) {
        try {
            FlushBuffer();
        } catch (const EInOutError&) {
        }
    }
    ReleaseDescriptor();
}

bool FileNameExists(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    struct stat st;
    if (StatRetry(name.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    // Only a missing entry (or a link to one) is absent: a test that failed otherwise says
    // nothing, and taking its file for absent would have it created over what is there.
    if (errno == ENOENT) return false;
    ThrowSystemError(errno, name);
}

}  // namespace xkt
