#include "FileShareTable.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace xkt {

namespace {

struct ShareEntry {
    long token;
    dev_t dev;
    ino_t ino;
    unsigned access;
    unsigned share;
    int fd;
    bool locked;    // holds this process's lock on the file
    bool lockable;  // may take the lock when it is handed on (a descriptor of our own)
};

std::vector<ShareEntry>& Entries() {
    static std::vector<ShareEntry> entries;
    return entries;
}

enum class LockResult { Locked, Conflict, Unsupported, Failed };

// Failed leaves the reason in errno.
LockResult SetLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file, however it grows
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return LockResult::Locked;
        if (errno == EINTR) continue;
        switch (errno) {
        case EAGAIN:
        case EACCES: return LockResult::Conflict;
        // The file system (or the kernel) has no such locks; NFS without its lock service
        // answers ENOLCK.
        case EINVAL:
        case ENOLCK:
        case ENOSYS:
        case EOPNOTSUPP: return LockResult::Unsupported;
        default: return LockResult::Failed;
        }
    }
}

short LockTypeFor(unsigned access) { return (access & share::kWrite) ? F_WRLCK : F_RDLCK; }

}  // namespace

long AcquireFileShare(int fd, const struct stat& st, unsigned access, unsigned shareSet,
                      bool lockBetweenProcesses, int* lockError) {
    if (lockError) *lockError = 0;
    static long nextToken = 0;
    auto& entries = Entries();
    bool heldHere = false;
    for (const ShareEntry& e : entries) {
        if (e.dev != st.st_dev || e.ino != st.st_ino) continue;
        heldHere = true;
        if ((access & ~e.share) != 0 || (e.access & ~shareSet) != 0) return -1;
    }
    bool locked = false;
    if (!heldHere && lockBetweenProcesses) {
        switch (SetLock(fd, LockTypeFor(access))) {
        case LockResult::Conflict: return -1;
        case LockResult::Locked: locked = true; break;
        case LockResult::Unsupported: break;
        case LockResult::Failed:
            if (lockError) *lockError = errno;
            return -1;
        }
    }
    const long token = nextToken++;
    entries.push_back({token, st.st_dev, st.st_ino, access, shareSet, fd, locked, lockBetweenProcesses});
    return token;
}

void ReleaseFileShare(long token) {
    if (token < 0) return;
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->token != token) continue;
        const ShareEntry gone = *it;
        entries.erase(it);
        if (!gone.locked) return;
        // The lock passes to another open of the file, which must first be free of it. With
        // no other open left, closing the descriptor drops the lock; no call is needed.
        const bool sameFileOpen = std::any_of(entries.begin(), entries.end(), [&](const ShareEntry& e) {
            return e.dev == gone.dev && e.ino == gone.ino;
        });
        if (!sameFileOpen) return;
        SetLock(gone.fd, F_UNLCK);
        for (ShareEntry& e : entries) {
            if (e.dev != gone.dev || e.ino != gone.ino || !e.lockable) continue;
            if (SetLock(e.fd, LockTypeFor(e.access)) == LockResult::Locked) {
                e.locked = true;
                break;
            }
        }
        return;
    }
}

int RecordedFileShareCount() { return static_cast<int>(Entries().size()); }

}  // namespace xkt
