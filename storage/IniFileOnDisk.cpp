#include "IniFileOnDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace xkt {

namespace {

[[noreturn]] void ThrowCode(std::error_code code, const std::string& what) {
    throw std::system_error(code, what);
}

[[noreturn]] void ThrowCode(int code, const std::string& what) {
    ThrowCode(std::error_code(code, std::generic_category()), what);
}

[[noreturn]] void ThrowErrno(const std::string& what) { ThrowCode(errno, what); }

// Calls `call` again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

bool StatOf(const std::string& path, struct stat& st) {
    return RetryOnInterrupt([&] { return stat(path.c_str(), &st); }) == 0;
}

// Only regular files are read and written: a FIFO would wait for its other end, a device
// could stream without end.
void RequireRegularFile(const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode)) ThrowCode(EISDIR, path + " is a folder");
    if (!S_ISREG(st.st_mode)) ThrowCode(IniFileError::NotARegularFile, path + " is no regular file");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, reporting a failure (a delayed write error, for instance).
    void Close(const std::string& path) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR) ThrowErrno("cannot close " + path);
    }

private:
    int fd_;
};

// Opens `path`, which stat found to be a regular file. The open does not wait, in case a
// FIFO took the file's place meanwhile; the descriptor's own fstat then decides. Only a
// regular file under a lease refuses a non-blocking open, and it is waited for like any
// regular file (as Windows waits for an oplock break). Returns -1 with errno when the open
// fails.
int OpenRegularFile(const std::string& path, int flags) {
    int fd = RetryOnInterrupt([&] { return open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0 && errno == EWOULDBLOCK)
        fd = RetryOnInterrupt([&] { return open(path.c_str(), flags | O_CLOEXEC); });
    if (fd < 0) return -1;
    struct stat st;
    if (RetryOnInterrupt([&] { return fstat(fd, &st); }) != 0) {
        const int error = errno;
        close(fd);
        ThrowCode(error, "cannot examine " + path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        RequireRegularFile(st, path);
    }
    return fd;
}

// The bytes of the open file from its start, at most kMaxIniFileSize of them.
std::string ReadFromStart(int fd, const std::string& path) {
    struct stat st;
    if (RetryOnInterrupt([&] { return fstat(fd, &st); }) != 0) ThrowErrno("cannot examine " + path);
    if (st.st_size > static_cast<off_t>(kMaxIniFileSize)) ThrowCode(EFBIG, path + " is too large");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[8192];
    for (off_t offset = 0;;) {
        const ssize_t n = RetryOnInterrupt([&] { return pread(fd, buffer, sizeof buffer, offset); });
        if (n < 0) ThrowErrno("cannot read " + path);
        if (n == 0) return bytes;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxIniFileSize)
            ThrowCode(EFBIG, path + " is too large");
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

void WriteAllAt(int fd, const std::string& bytes, off_t offset, const std::string& path) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = RetryOnInterrupt([&] {
            return pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        });
        if (n < 0) ThrowErrno("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
}

void Flush(int fd, const std::string& path) {
    if (RetryOnInterrupt([&] { return fsync(fd); }) != 0) ThrowErrno("cannot flush " + path);
}

// Creates `dir` and its missing parents.
void CreateFolders(const std::string& dir) {
    struct stat st;
    if (StatOf(dir, st)) return;  // whatever it is, the file's creation decides
    for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
        const std::string prefix = dir.substr(0, pos);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            ThrowErrno("cannot create folder " + prefix);
        if (pos == std::string::npos) break;
    }
}

// The path of the file that `path` leads to through symbolic links, whether that file exists
// or not: a dangling link leads to the name its target will have.
std::string FollowLinks(std::string path) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit
    for (int hop = 0;; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hop == kMaxLinks) ThrowCode(ELOOP, "too many symbolic links at " + path);
        std::string to(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), to.data(), to.size());
        if (n < 0) ThrowErrno("cannot follow link " + path);
        to.resize(static_cast<std::size_t>(n));
        // A relative target is taken in the folder that holds the link.
        const std::size_t slash = path.rfind('/');
        path = to.empty() || to.front() == '/' || slash == std::string::npos
                   ? to
                   : path.substr(0, slash + 1) + to;
        if (path.empty()) ThrowCode(ENOENT, "empty symbolic link");
    }
}

// A new file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& dir, const std::string& base, mode_t mode) {
        // O_EXCL makes the name ours; the counter only has to move past leftovers.
        static unsigned serial = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = dir + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
                    std::to_string(serial++);
            const int fd = RetryOnInterrupt([&] {
                return open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            });
            if (fd >= 0) {
                fd_ = fd;
                return;
            }
            if (errno != EEXIST) {
                const int error = errno;
                path_.clear();
                ThrowCode(error, "cannot create a file in " + dir);
            }
        }
        path_.clear();
        ThrowCode(EEXIST, "cannot create a temporary file in " + dir);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR) ThrowErrno("cannot close " + path_);
    }
    void RenameTo(const std::string& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace " + target);
        path_.clear();
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Gives the new file the old one's owner, group and permissions; false when the system does
// not let this process do so.
bool TakeOverOwnerAndMode(int fd, const struct stat& old, const std::string& path) {
    struct stat now;
    if (RetryOnInterrupt([&] { return fstat(fd, &now); }) != 0) ThrowErrno("cannot examine " + path);
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner, as a change of owner clears the set-user and set-group bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// The bytes of a new file beside `target`, renamed over it. Returns false, having changed
// nothing, when the new file could not be given the existing one's owner and group.
bool ReplaceByRename(const std::string& target, const std::string& dir, const std::string& base,
                     const struct stat* existing, const std::string& bytes) {
    TemporaryFile temp(dir, base, existing ? 0600 : 0666);
    if (existing && !TakeOverOwnerAndMode(temp.fd(), *existing, temp.path())) return false;
    WriteAllAt(temp.fd(), bytes, 0, temp.path());
    Flush(temp.fd(), temp.path());
    temp.Close();
    temp.RenameTo(target);

    // The new name is in place; making the folder entry durable is best effort.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)fsync(dirFd);
        close(dirFd);
    }
    return true;
}

// Overwrites the file itself, for every name and owner it has.
void RewriteInPlace(const std::string& target, const std::string& bytes) {
    Descriptor fd(OpenRegularFile(target, O_RDWR));
    if (fd.get() < 0) ThrowErrno("cannot open " + target);
    const std::string old = ReadFromStart(fd.get(), target);
#ifdef FALLOC_FL_KEEP_SIZE
    // A full disk then fails here, before anything has changed.
    if (bytes.size() > old.size() &&
        RetryOnInterrupt([&] {
            return fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
        }) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        ThrowErrno("no room for " + target);
#endif
    try {
        WriteAllAt(fd.get(), bytes, 0, target);
        if (RetryOnInterrupt([&] { return ftruncate(fd.get(), static_cast<off_t>(bytes.size())); }) != 0)
            ThrowErrno("cannot truncate " + target);
    } catch (const std::system_error&) {
        // Put the old bytes back, as far as the system still lets us.
        try {
            WriteAllAt(fd.get(), old, 0, target);
            (void)!ftruncate(fd.get(), static_cast<off_t>(old.size()));
        } catch (const std::system_error&) {
        }
        throw;
    }
    Flush(fd.get(), target);
    fd.Close(target);
}

}  // namespace

std::optional<IniDocument> LoadIniDocumentIfPresent(const std::string& path) {
    struct stat st;
    if (!StatOf(path, st)) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        ThrowErrno("cannot examine " + path);
    }
    RequireRegularFile(st, path);
    Descriptor fd(OpenRegularFile(path, O_RDONLY));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;  // removed meanwhile
        ThrowErrno("cannot open " + path);
    }
    return IniDocument::Parse(ReadFromStart(fd.get(), path));
}

IniDocument LoadIniDocument(const std::string& path) {
    std::optional<IniDocument> document = LoadIniDocumentIfPresent(path);
    return document ? std::move(*document) : IniDocument();
}

void SaveIniDocument(const std::string& path, const IniDocument& document) {
    if (path.empty()) ThrowCode(ENOENT, "no file name");
    const std::string target = FollowLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    CreateFolders(dir);

    struct stat st;
    const bool exists = StatOf(target, st);
    if (!exists && errno != ENOENT) ThrowErrno("cannot examine " + target);
    if (exists) {
        RequireRegularFile(st, target);
        // Read-only as the user sees it: root too leaves such a file alone.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowCode(EACCES, target + " is read-only");
        if (access(target.c_str(), W_OK) != 0) ThrowErrno("cannot write " + target);
    }

    const std::string bytes = document.Bytes();
    if (exists && st.st_nlink > 1) {
        RewriteInPlace(target, bytes);
        return;
    }
    if (!ReplaceByRename(target, dir, base, exists ? &st : nullptr, bytes)) RewriteInPlace(target, bytes);
}

}  // namespace xkt
