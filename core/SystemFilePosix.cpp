// SystemFile on POSIX (Linux): descriptors, errno mapped to Windows codes by SystemErrors,
// and Windows' sharing rules kept by FileShareTable.
#include "SystemFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "FileShareTable.h"
#include "InOutError.h"
#include "SystemErrors.h"

namespace xkt {

namespace {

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

// CreateOrAppend: created only where nothing is; whatever is there by now is appended to.
int CreateOrOpenToAppend(const std::string& name, bool& nonBlocking, bool& created, bool& append) {
    const char* path = name.c_str();
    int fd = OpenRetry(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        created = true;
    } else if (errno == EEXIST) {
        append = true;
        fd = OpenForAppendingFd(name, nonBlocking);
        if (fd < 0 && errno == ENOENT)  // a dangling link: its target is created
            fd = OpenExisting(path, O_RDWR | O_CREAT, nonBlocking);
    }
    return fd;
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

    void CloseNow() {
        close(fd_);
        fd_ = -1;
    }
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

FileKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return FileKind::Disk;
    if (S_ISCHR(st.st_mode)) return FileKind::CharacterDevice;
    return FileKind::Other;
}

}  // namespace

SystemFile::~SystemFile() { CloseQuietly(); }

void SystemFile::SetStandardStreamsAvailable(bool available) { g_standardStreams = available; }

FileKind SystemFile::OpenStandard(OpenHow how) {
    const bool reading = how == OpenHow::Read;
    const std::string name;  // a standard stream has none
    const int unavailable = reading ? kInvalidHandle : ioerr::kNotOpenForOutput;
    const int fd = reading ? STDIN_FILENO : STDOUT_FILENO;
    if (!g_standardStreams) throw EInOutError(unavailable, name);
    struct stat st;
    if (FstatRetry(fd, &st) != 0) {
        if (errno == EBADF) throw EInOutError(unavailable, name, SystemReason(errno));  // not open
        ThrowSystemError(errno, name);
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
        if (token < 0) throw EInOutError(ioerr::kSharingViolation, name);
    }
    name_.clear();
    handle_ = fd;
    owns_ = false;
    shareToken_ = token;
    pipe_ = S_ISFIFO(st.st_mode);
    writeOffset_ = -1;
    size_ = 0;
    regular_ = S_ISREG(st.st_mode);
    identity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return KindOf(st);
}

FileKind SystemFile::Open(const std::string& name, OpenHow how, bool& appends) {
    if (name.find('\0') != std::string::npos) throw EInOutError(ioerr::kInvalidName, name);
    const char* path = name.c_str();
    const bool reading = how == OpenHow::Read;

    // Never O_TRUNC: a file is emptied only after the sharing check has admitted the open,
    // and only by CreateForWriting.
    int fd = -1;
    bool nonBlocking = false;
    bool created = false;
    bool append = how == OpenHow::Append;
    const bool knownRegular = how == OpenHow::AppendOrCreate && !name.empty() && name == lastRegularName_;
    lastRegularName_.clear();
    switch (how) {
    case OpenHow::Read:
        fd = OpenExisting(path, O_RDONLY, nonBlocking);
        break;
    case OpenHow::Append:
        fd = OpenForAppendingFd(name, nonBlocking);
        break;
    case OpenHow::Create:
        fd = OpenExisting(path, O_WRONLY, nonBlocking);
        if (fd < 0 && errno == ENOENT) {
            fd = OpenRetry(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0)
                created = true;
            else if (errno == EEXIST)  // a dangling link, or a file that just appeared
                fd = OpenExisting(path, O_WRONLY | O_CREAT, nonBlocking);
        }
        break;
    case OpenHow::CreateOrAppend:
        fd = CreateOrOpenToAppend(name, nonBlocking, created, append);
        break;
    case OpenHow::AppendOrCreate:
        if (knownRegular) {
            // The regular file this object closed last: opened at once, without the
            // existence test and the kind test (checked below, once it is open).
            fd = OpenExisting(path, O_RDWR, nonBlocking);
            append = fd >= 0;
            if (fd >= 0 || errno != ENOENT) break;
        } else {
            // The existence test's stat also gives the kind that the appending open needs.
            struct stat entry;
            if (StatRetry(path, &entry) == 0) {
                if (!S_ISDIR(entry.st_mode)) {
                    append = true;
                    fd = OpenExisting(path, S_ISFIFO(entry.st_mode) ? O_WRONLY : O_RDWR, nonBlocking);
                    break;
                }
            } else if (errno != ENOENT) {
                ThrowSystemError(errno, name);  // the test failed: nothing is known absent
            }
        }
        // Absent (a folder counts as absent, and fails to be created).
        fd = CreateOrOpenToAppend(name, nonBlocking, created, append);
        break;
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO && IsFifo(name)) throw EInOutError(kPipeNotConnected, name, "no process reads the FIFO");
        ThrowSystemError(err, name);
    }
    PendingOpen pending(fd);

    struct stat st;
    if (FstatRetry(fd, &st) != 0) ThrowSystemError(errno, name);
    const bool regular = S_ISREG(st.st_mode);
    if (knownRegular && !regular) {
        // Something else has taken the name since (a FIFO must not be opened for reading
        // too): opened again as a name this object has not seen.
        pending.CloseNow();
        return Open(name, how, appends);
    }
    if (S_ISDIR(st.st_mode)) throw EInOutError(ioerr::kAccessDenied, name, SystemReason(EISDIR));
    // Only the open needed not to wait; reads and writes of a FIFO or a device wait as on
    // any file. A regular file's reads and writes never heed O_NONBLOCK, so it keeps it.
    if (nonBlocking && !regular && ClearNonBlocking(fd) != 0) ThrowSystemError(errno, name);
    // Read-only as the user sees it: root's open succeeds, the layer refuses it all the same.
    if (!reading && regular && !created && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EInOutError(ioerr::kAccessDenied, name, SystemReason(EACCES));

    if (regular) {
        unsigned access = share::kRead, shareSet = share::kWrite;  // OpenForReading
        if (!reading) {
            access = append ? (share::kRead | share::kWrite) : share::kWrite;
            shareSet = share::kRead;
        }
        int lockError = 0;
        const long token = AcquireFileShare(fd, st, access, shareSet, true, &lockError);
        if (lockError != 0) ThrowSystemError(lockError, name);
        if (token < 0) throw EInOutError(ioerr::kSharingViolation, name);
        pending.SetToken(token);

        if (how == OpenHow::Create && !created && st.st_size != 0) TruncateOrThrow(fd, 0, name);
    }

    name_ = name;  // errors of later calls name the file
    shareToken_ = pending.token();
    handle_ = pending.Commit();
    owns_ = true;
    pipe_ = S_ISFIFO(st.st_mode);
    writeOffset_ = -1;
    size_ = regular ? static_cast<uint64_t>(st.st_size) : 0;
    regular_ = regular;
    identity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    appends = append;
    return KindOf(st);
}

size_t SystemFile::Read(char* buf, size_t n) {
    ssize_t r;
    while ((r = read(static_cast<int>(handle_), buf, n)) < 0)
        if (errno != EINTR) ThrowDataError(errno, false, name_);
    return static_cast<size_t>(r);
}

namespace {

// All `n` bytes to `fd`: at `offset`, which moves on, when it is not negative (an appended
// file is written at its end as found when it was opened, kept here rather than in the
// file position, which saves a seek per open), else at the file position.
void WriteAll(int fd, const char* buf, size_t n, int64_t& offset, const std::string& name) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = offset < 0 ? write(fd, buf + done, n - done) : pwrite(fd, buf + done, n - done, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowDataError(errno, true, name);
        }
        if (w == 0) throw EInOutError(kWriteFault, name);
        done += static_cast<size_t>(w);
        if (offset >= 0) offset += w;
    }
}

}  // namespace

void SystemFile::Write(const char* buf, size_t n) {
    const int fd = static_cast<int>(handle_);
    if (!pipe_) {
        WriteAll(fd, buf, n, writeOffset_, name_);
        return;
    }
    const SigpipeHeldBack held;
    WriteAll(fd, buf, n, writeOffset_, name_);
}

// The size fstat gave at the open: the trim follows it at once, and the open's sharing
// keeps other writers of this process away.
uint64_t SystemFile::Size() { return size_; }

size_t SystemFile::ReadAt(uint64_t offset, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(static_cast<int>(handle_), buf + got, n - got, off_t(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowDataError(errno, false, name_);
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

void SystemFile::CutAt(uint64_t length) { TruncateOrThrow(static_cast<int>(handle_), off_t(length), name_); }

// Where a seek to the end would have put the file position; kept for pwrite.
void SystemFile::WriteFrom(uint64_t offset) { writeOffset_ = int64_t(offset); }

bool SystemFile::Identity(FileIdentity& file) {
    file = identity_;
    return regular_;
}

void SystemFile::Close() {
    if (handle_ == kNoHandle) return;
    ReleaseFileShare(shareToken_);
    shareToken_ = -1;
    const int fd = static_cast<int>(handle_);
    const bool owns = owns_;
    if (owns && regular_) lastRegularName_ = name_;
    regular_ = false;
    handle_ = kNoHandle;
    owns_ = false;
    pipe_ = false;
    writeOffset_ = -1;
    size_ = 0;
    // Linux releases the descriptor even when close fails: never retry it. EINTR is no failure.
    if (owns && close(fd) != 0 && errno != EINTR) ThrowDataError(errno, true, name_);
}

void SystemFile::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
    }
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
