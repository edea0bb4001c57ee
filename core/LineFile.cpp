#include "LineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileShareTable.h"
#include "InOutError.h"
#include "SystemErrors.h"

namespace xkt {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr int kInvalidHandle = 6;  // ERROR_INVALID_HANDLE: no standard input to read
constexpr int kWriteFault = 29;    // ERROR_WRITE_FAULT: a write that wrote nothing

bool g_standardStreams = true;

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

void TruncateOrThrow(int fd, off_t length) {
    while (ftruncate(fd, length) != 0)
        if (errno != EINTR) ThrowSystemError(errno, std::string());
}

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

void LineFile::OpenForReading() {
    CloseBeforeOpen();
    if (!bound_) throw EInOutError(ioerr::kFileNotBound);
    if (name_.empty())
        OpenStandardStream(Mode::Reading);
    else
        OpenNamed(Mode::Reading, false);
}

void LineFile::CreateForWriting() {
    CloseBeforeOpen();
    if (!bound_) throw EInOutError(ioerr::kFileNotBound);
    if (name_.empty())
        OpenStandardStream(Mode::Writing);
    else
        OpenNamed(Mode::Writing, false);
}

void LineFile::OpenForAppending() {
    CloseBeforeOpen();
    if (!bound_) throw EInOutError(ioerr::kFileNotBound);
    if (name_.empty())
        OpenStandardStream(Mode::Writing);
    else
        OpenNamed(Mode::Writing, true);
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
    struct stat st;
    if (!g_standardStreams || fstat(fd, &st) != 0) throw EInOutError(unavailable);
    fd_ = fd;
    ownsFd_ = false;
    shareToken_ = -1;
    lineEndFlush_ = !reading && S_ISCHR(st.st_mode);
    physicalEnd_ = false;
    pos_ = end_ = 0;
    mode_ = mode;
}

void LineFile::OpenNamed(Mode mode, bool append) {
    if (name_.find('\0') != std::string::npos) throw EInOutError(ioerr::kInvalidName);
    const char* path = name_.c_str();
    const bool reading = mode == Mode::Reading;

    // Never O_TRUNC: a file is emptied only after the sharing check has admitted the open.
    int fd;
    bool created = false;
    if (reading) {
        fd = OpenRetry(path, O_RDONLY);
    } else if (append) {
        fd = OpenRetry(path, O_RDWR);
    } else {
        fd = OpenRetry(path, O_WRONLY);
        if (fd < 0 && errno == ENOENT) {
            fd = OpenRetry(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0)
                created = true;
            else if (errno == EEXIST)  // a dangling link, or a file that just appeared
                fd = OpenRetry(path, O_WRONLY | O_CREAT, 0666);
        }
    }
    if (fd < 0) ThrowSystemError(errno, name_);
    PendingOpen pending(fd);

    // The kind test: a descriptor whose kind cannot be told fails a writing open with 105.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        if (reading) ThrowSystemError(errno, name_);
        throw EInOutError(ioerr::kNotOpenForOutput);
    }
    if (S_ISDIR(st.st_mode)) throw EInOutError(ioerr::kAccessDenied);
    const bool regular = S_ISREG(st.st_mode);
    // Read-only as the user sees it: root's open succeeds, the layer refuses it all the same.
    if (!reading && regular && !created && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EInOutError(ioerr::kAccessDenied);

    if (regular) {
        unsigned access = share::kRead, shareSet = share::kWrite;  // OpenForReading
        if (!reading) {
            access = append ? (share::kRead | share::kWrite) : share::kWrite;
            shareSet = share::kRead;
        }
        const long token = AcquireFileShare(fd, st, access, shareSet);
        if (token < 0) throw EInOutError(ioerr::kSharingViolation);
        pending.SetToken(token);

        if (!reading && !append && !created && st.st_size != 0) TruncateOrThrow(fd, 0);
        if (append) {
            // The Ctrl-Z trim: cut the file at the first 0x1A among its last 128 bytes.
            const off_t start = st.st_size > off_t(kBufferSize) ? st.st_size - off_t(kBufferSize) : 0;
            const size_t want = static_cast<size_t>(st.st_size - start);
            size_t got = 0;
            while (got < want) {
                const ssize_t r = pread(fd, buf_ + got, want - got, start + off_t(got));
                if (r < 0) {
                    if (errno == EINTR) continue;
                    ThrowSystemError(errno, std::string());
                }
                if (r == 0) break;
                got += static_cast<size_t>(r);
            }
            if (const void* z = std::memchr(buf_, kCtrlZ, got))
                TruncateOrThrow(fd, start + (static_cast<const char*>(z) - buf_));
            if (lseek(fd, 0, SEEK_END) < 0) ThrowSystemError(errno, std::string());
        }
    }

    shareToken_ = pending.token();
    fd_ = pending.Commit();
    ownsFd_ = true;
    lineEndFlush_ = !reading && S_ISCHR(st.st_mode);
    physicalEnd_ = false;
    pos_ = end_ = 0;
    mode_ = mode;
}

bool LineFile::Refill() {
    if (physicalEnd_) return false;
    for (;;) {
        const ssize_t r = read(fd_, buf_, kBufferSize);
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, std::string());
        }
        pos_ = 0;
        end_ = static_cast<size_t>(r);
        if (r == 0) physicalEnd_ = true;
        return r != 0;
    }
}

bool LineFile::AtEndOfFile() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput);
    if (pos_ == end_ && !Refill()) return true;
    return buf_[pos_] == kCtrlZ;
}

std::string LineFile::ReadTextLine() {
    std::string line;
    ReadTextLine(line);
    return line;
}

void LineFile::ReadTextLine(std::string& line) {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput);
    line.clear();
    for (;;) {
        if (pos_ == end_ && !Refill()) return;
        const char* p = buf_ + pos_;
        const size_t avail = end_ - pos_;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', avail));
        const size_t run = cr ? static_cast<size_t>(cr - p) : avail;
        if (const char* z = static_cast<const char*>(std::memchr(p, kCtrlZ, run))) {
            line.append(p, static_cast<size_t>(z - p));
            pos_ += static_cast<size_t>(z - p);  // the 0x1A stays
            return;
        }
        line.append(p, run);
        pos_ += run;
        if (cr) {
            ++pos_;  // the CR
            if (pos_ == end_ && !Refill()) return;
            if (buf_[pos_] == '\n') ++pos_;
            return;
        }
    }
}

void LineFile::WriteTextLine(std::string_view text) {
    if (mode_ == Mode::Closed) throw EInOutError(ioerr::kFileNotOpen);
    if (mode_ != Mode::Writing) throw EInOutError(ioerr::kNotOpenForOutput);
    auto put = [this](const char* p, size_t n) {
        while (n > 0) {
            const size_t chunk = n < kBufferSize - pos_ ? n : kBufferSize - pos_;
            std::memcpy(buf_ + pos_, p, chunk);
            pos_ += chunk;
            p += chunk;
            n -= chunk;
            if (pos_ == kBufferSize) FlushBuffer();
        }
    };
    put(text.data(), text.size());
    put("\r\n", 2);
    if (lineEndFlush_ && pos_ > 0) FlushBuffer();
}

void LineFile::FlushBuffer() {
    const size_t n = pos_;
    pos_ = 0;  // whatever happens, these bytes are not written later
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd_, buf_ + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, std::string());
        }
        if (w == 0) throw EInOutError(kWriteFault);
        done += static_cast<size_t>(w);
    }
}

void LineFile::CloseLineFile() {
    if (mode_ == Mode::Closed) throw EInOutError(ioerr::kFileNotOpen);
    if (mode_ == Mode::Writing && pos_ > 0) FlushBuffer();  // failure: stays open for writing
    // The LineFile is closed whether or not the system's close succeeds.
    if (const int err = ReleaseDescriptor()) ThrowSystemError(err, std::string());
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
    physicalEnd_ = false;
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
    return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace xkt
