/* A fault-injection library for LD_PRELOAD: makes one chosen system call of the program
 * fail, or transfer fewer bytes than asked, so that tests can watch what the program does
 * on its way out.
 *
 * Which calls count. Only calls on the program's own files are counted and faulted: a call
 * naming a path counts when the path lies inside the folder XKT_FAULT_DIR (a relative path
 * is taken against the current directory, or the folder of an *at call's descriptor); a
 * call on a descriptor counts when the descriptor was opened by a counted open (or
 * duplicated from one by fcntl). Everything else passes through untouched and uncounted:
 * the dynamic loader's and the C and C++ runtimes' files (they live outside that folder,
 * and what runs before main or inside the C library reaches the kernel through the
 * library's internal calls, which preloading does not see), the standard streams, and the
 * folders around the work folder. The counting is therefore the same from one run to the
 * next, and the N-th call of a kind is the same call in every run of one program build.
 *
 * Kinds, each with its own counter, and the entry points that feed them (the names that
 * glibc 2.36 exports for them; a binary built with 64-bit offsets or fortification imports
 * the 64-bit or checked ones):
 *   stat  - stat, lstat, fstatat and their 64-bit and __xstat forms, statx;
 *   fstat - fstat, fstat64, __fxstat, __fxstat64, and fstatat/statx with AT_EMPTY_PATH;
 *   open  - open, openat, creat, their 64-bit and fortified (__open_2) forms;
 *   read  - read, pread, pread64, and the fortified __read_chk and __pread_chk;
 *   write - write, pwrite, pwrite64;
 *   close - close;
 *   fcntl - fcntl, fcntl64;
 *   ftruncate - ftruncate, ftruncate64.
 *
 * Environment:
 *   XKT_FAULT_DIR     the folder whose files count (absolute); unset: the library does nothing
 *   XKT_FAULT_KIND    the kind to fault: one of the kinds above
 *   XKT_FAULT_AT      the 1-based number of the call of that kind to fault
 *   XKT_FAULT_ERROR   EIO, ENOSPC, EINTR, EAGAIN (any errno name below), or "short"
 *   XKT_FAULT_EVERY   "1": fault every counted call of the kind from XKT_FAULT_AT on
 *   XKT_FAULT_PATH    only files with this last path component count (e.g. REGISTR.TXT)
 *   XKT_FAULT_COUNTS  at exit, the number of counted calls of each kind is written here,
 *                     one "kind count" line each
 *   XKT_FAULT_LOG     each injected fault appends a line "kind number error path" here
 *
 * A failed call does nothing and returns -1 with the errno, except close, which releases
 * the descriptor first, as Linux does whatever close reports. "short" makes a read or write
 * of more than one byte transfer half of what was asked (other kinds pass through). */
/* The wrappers define the plain and the 64-bit names side by side. */
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum Kind { kStat, kFstat, kOpen, kRead, kWrite, kClose, kFcntl, kFtruncate, kKinds };
static const char* const kKindNames[kKinds] = {"stat", "fstat", "open", "read", "write", "close", "fcntl", "ftruncate"};

enum { kShort = -1, kMaxFd = 65536 };

static struct {
    int initialised;
    int active;              /* XKT_FAULT_DIR is set */
    char dir[PATH_MAX];      /* without a trailing slash */
    size_t dirLength;
    char onlyName[NAME_MAX + 1];
    int kind;                /* the kind to fault, or -1 */
    unsigned long at;
    int error;               /* an errno, kShort, or 0 for none */
    int every;
    const char* countsPath;
    const char* logPath;
    unsigned long counts[kKinds];
    unsigned char ours[kMaxFd];  /* descriptors opened by a counted open */
} g;

/* The real entry points. A missing one (an older or newer C library) stays null and is
 * never called: the wrapper of a missing symbol is never reached either. */
#define REAL(name) real_##name
#define DECLARE_REAL(ret, name, ...) static ret (*real_##name)(__VA_ARGS__)
DECLARE_REAL(int, stat, const char*, struct stat*);
DECLARE_REAL(int, stat64, const char*, struct stat64*);
DECLARE_REAL(int, lstat, const char*, struct stat*);
DECLARE_REAL(int, lstat64, const char*, struct stat64*);
DECLARE_REAL(int, fstatat, int, const char*, struct stat*, int);
DECLARE_REAL(int, fstatat64, int, const char*, struct stat64*, int);
DECLARE_REAL(int, __xstat, int, const char*, struct stat*);
DECLARE_REAL(int, __xstat64, int, const char*, struct stat64*);
DECLARE_REAL(int, __lxstat, int, const char*, struct stat*);
DECLARE_REAL(int, __lxstat64, int, const char*, struct stat64*);
DECLARE_REAL(int, __fxstatat, int, int, const char*, struct stat*, int);
DECLARE_REAL(int, __fxstatat64, int, int, const char*, struct stat64*, int);
DECLARE_REAL(int, statx, int, const char*, int, unsigned int, struct statx*);
DECLARE_REAL(int, fstat, int, struct stat*);
DECLARE_REAL(int, fstat64, int, struct stat64*);
DECLARE_REAL(int, __fxstat, int, int, struct stat*);
DECLARE_REAL(int, __fxstat64, int, int, struct stat64*);
DECLARE_REAL(int, open, const char*, int, ...);
DECLARE_REAL(int, open64, const char*, int, ...);
DECLARE_REAL(int, openat, int, const char*, int, ...);
DECLARE_REAL(int, openat64, int, const char*, int, ...);
DECLARE_REAL(int, __open_2, const char*, int);
DECLARE_REAL(int, __open64_2, const char*, int);
DECLARE_REAL(int, __openat_2, int, const char*, int);
DECLARE_REAL(int, __openat64_2, int, const char*, int);
DECLARE_REAL(int, creat, const char*, mode_t);
DECLARE_REAL(int, creat64, const char*, mode_t);
DECLARE_REAL(ssize_t, read, int, void*, size_t);
DECLARE_REAL(ssize_t, __read_chk, int, void*, size_t, size_t);
DECLARE_REAL(ssize_t, pread, int, void*, size_t, off_t);
DECLARE_REAL(ssize_t, pread64, int, void*, size_t, off64_t);
DECLARE_REAL(ssize_t, __pread_chk, int, void*, size_t, off_t, size_t);
DECLARE_REAL(ssize_t, __pread64_chk, int, void*, size_t, off64_t, size_t);
DECLARE_REAL(ssize_t, write, int, const void*, size_t);
DECLARE_REAL(ssize_t, pwrite, int, const void*, size_t, off_t);
DECLARE_REAL(ssize_t, pwrite64, int, const void*, size_t, off64_t);
DECLARE_REAL(int, close, int);
DECLARE_REAL(int, fcntl, int, int, ...);
DECLARE_REAL(int, fcntl64, int, int, ...);
DECLARE_REAL(int, ftruncate, int, off_t);
DECLARE_REAL(int, ftruncate64, int, off64_t);

static int ErrorByName(const char* name) {
    static const struct { const char* name; int value; } kErrors[] = {
        {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EINTR", EINTR}, {"EAGAIN", EAGAIN},
        {"EACCES", EACCES}, {"EPERM", EPERM}, {"ENOENT", ENOENT}, {"EMFILE", EMFILE},
        {"EINVAL", EINVAL}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}, {"ENOLCK", ENOLCK},
        {"EBADF", EBADF}, {"ENOMEM", ENOMEM}, {"ESTALE", ESTALE}, {"EROFS", EROFS},
    };
    if (strcmp(name, "short") == 0) return kShort;
    for (size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i)
        if (strcmp(name, kErrors[i].name) == 0) return kErrors[i].value;
    return 0;
}

static void Initialise(void) {
    if (g.initialised) return;
    g.initialised = 1;
#define LOOK_UP(name) real_##name = (__typeof__(real_##name))dlsym(RTLD_NEXT, #name)
    LOOK_UP(stat); LOOK_UP(stat64); LOOK_UP(lstat); LOOK_UP(lstat64);
    LOOK_UP(fstatat); LOOK_UP(fstatat64); LOOK_UP(__xstat); LOOK_UP(__xstat64);
    LOOK_UP(__lxstat); LOOK_UP(__lxstat64); LOOK_UP(__fxstatat); LOOK_UP(__fxstatat64);
    LOOK_UP(statx); LOOK_UP(fstat); LOOK_UP(fstat64); LOOK_UP(__fxstat); LOOK_UP(__fxstat64);
    LOOK_UP(open); LOOK_UP(open64); LOOK_UP(openat); LOOK_UP(openat64);
    LOOK_UP(__open_2); LOOK_UP(__open64_2); LOOK_UP(__openat_2); LOOK_UP(__openat64_2);
    LOOK_UP(creat); LOOK_UP(creat64);
    LOOK_UP(read); LOOK_UP(__read_chk); LOOK_UP(pread); LOOK_UP(pread64);
    LOOK_UP(__pread_chk); LOOK_UP(__pread64_chk);
    LOOK_UP(write); LOOK_UP(pwrite); LOOK_UP(pwrite64);
    LOOK_UP(close); LOOK_UP(fcntl); LOOK_UP(fcntl64); LOOK_UP(ftruncate); LOOK_UP(ftruncate64);
#undef LOOK_UP

    const char* dir = getenv("XKT_FAULT_DIR");
    if (!dir || dir[0] != '/' || strlen(dir) >= sizeof g.dir) return;
    strcpy(g.dir, dir);
    g.dirLength = strlen(g.dir);
    while (g.dirLength > 1 && g.dir[g.dirLength - 1] == '/') g.dir[--g.dirLength] = '\0';
    g.active = 1;

    const char* only = getenv("XKT_FAULT_PATH");
    if (only && strlen(only) < sizeof g.onlyName) strcpy(g.onlyName, only);
    g.kind = -1;
    const char* kind = getenv("XKT_FAULT_KIND");
    for (int k = 0; kind && k < kKinds; ++k)
        if (strcmp(kind, kKindNames[k]) == 0) g.kind = k;
    const char* at = getenv("XKT_FAULT_AT");
    g.at = at ? strtoul(at, NULL, 10) : 0;
    const char* error = getenv("XKT_FAULT_ERROR");
    g.error = error ? ErrorByName(error) : 0;
    const char* every = getenv("XKT_FAULT_EVERY");
    g.every = every && strcmp(every, "1") == 0;
    g.countsPath = getenv("XKT_FAULT_COUNTS");
    g.logPath = getenv("XKT_FAULT_LOG");
}

__attribute__((constructor)) static void OnLoad(void) { Initialise(); }

/* Writes a whole text to a file of our own, through the real calls (never counted). */
static void AppendText(const char* path, const char* text, int truncate) {
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, path,
                                O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0644);
    if (fd < 0) return;
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = syscall(SYS_write, fd, text, left);
        if (n <= 0) break;
        text += n;
        left -= (size_t)n;
    }
    syscall(SYS_close, fd);
}

__attribute__((destructor)) static void OnUnload(void) {
    if (!g.active || !g.countsPath) return;
    char text[512];
    size_t used = 0;
    for (int k = 0; k < kKinds; ++k)
        used += (size_t)snprintf(text + used, sizeof text - used, "%s %lu\n", kKindNames[k], g.counts[k]);
    AppendText(g.countsPath, text, 1);
}

/* Whether `path` (relative to `dirfd`) names a file inside the work folder, and that file's
 * last component matches XKT_FAULT_PATH when it is set. The path is only joined, not
 * resolved: the program names its files by the folder the test gives it. */
static int IsOurPath(int dirfd, const char* path) {
    if (!g.active || !path) return 0;
    char full[PATH_MAX * 2];
    if (path[0] == '/') {
        if (strlen(path) >= sizeof full) return 0;
        strcpy(full, path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (syscall(SYS_getcwd, base, sizeof base) < 0) return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = syscall(SYS_readlinkat, AT_FDCWD, link, base, sizeof base - 1);
            if (n < 0) return 0;
            base[n] = '\0';
        }
        if ((size_t)snprintf(full, sizeof full, "%s/%s", base, path) >= sizeof full) return 0;
    }
    if (strncmp(full, g.dir, g.dirLength) != 0 || full[g.dirLength] != '/' || full[g.dirLength + 1] == '\0')
        return 0;
    if (g.onlyName[0]) {
        const char* last = strrchr(full, '/') + 1;
        if (strcmp(last, g.onlyName) != 0) return 0;
    }
    return 1;
}

static int IsOurFd(int fd) { return g.active && fd >= 0 && fd < kMaxFd && g.ours[fd]; }

static void NoteOpened(int fd) {
    if (fd >= 0 && fd < kMaxFd) g.ours[fd] = 1;
}

static void Log(int kind, unsigned long number, int error, const char* path, int fd) {
    if (!g.logPath) return;
    char where[PATH_MAX + 32];
    if (path) {
        snprintf(where, sizeof where, "%s", path);
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = syscall(SYS_readlinkat, AT_FDCWD, link, where, sizeof where - 1);
        where[n < 0 ? 0 : n] = '\0';
    }
    char line[sizeof where + 96];
    snprintf(line, sizeof line, "%s %lu %s %s\n", kKindNames[kind], number,
             error == kShort ? "short" : strerrorname_np(error), where);
    AppendText(g.logPath, line, 0);
}

/* Counts a call of `kind` that counts, and returns what to inject into it: 0 for nothing,
 * an errno, or kShort. */
static int Decide(int kind, const char* path, int fd) {
    const unsigned long number = ++g.counts[kind];
    if (kind != g.kind || g.error == 0 || number < g.at || (number > g.at && !g.every)) return 0;
    if (g.error == kShort && kind != kRead && kind != kWrite) return 0;
    Log(kind, number, g.error, path, fd);
    return g.error;
}

static int DecidePath(int kind, int dirfd, const char* path) {
    Initialise();
    return IsOurPath(dirfd, path) ? Decide(kind, path, -1) : 0;
}

static int DecideFd(int kind, int fd) {
    Initialise();
    return IsOurFd(fd) ? Decide(kind, NULL, fd) : 0;
}

static size_t Shortened(int fault, size_t count) { return fault == kShort && count > 1 ? count / 2 : count; }

#define FAIL_WITH(fault)       \
    do {                       \
        errno = (fault);       \
        return -1;             \
    } while (0)

/* ---- stat ---- */
#define STAT_WRAPPER(name, type)                                      \
    int name(const char* path, type* st) {                            \
        const int fault = DecidePath(kStat, AT_FDCWD, path);          \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(path, st);                                  \
    }
STAT_WRAPPER(stat, struct stat)
STAT_WRAPPER(stat64, struct stat64)
STAT_WRAPPER(lstat, struct stat)
STAT_WRAPPER(lstat64, struct stat64)

#define XSTAT_WRAPPER(name, type)                                     \
    int name(int ver, const char* path, type* st) {                   \
        const int fault = DecidePath(kStat, AT_FDCWD, path);          \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(ver, path, st);                             \
    }
XSTAT_WRAPPER(__xstat, struct stat)
XSTAT_WRAPPER(__xstat64, struct stat64)
XSTAT_WRAPPER(__lxstat, struct stat)
XSTAT_WRAPPER(__lxstat64, struct stat64)

/* An empty path with AT_EMPTY_PATH is a status of the descriptor itself. */
static int DecideAt(int dirfd, const char* path, int flags) {
    if (path && path[0] == '\0' && (flags & AT_EMPTY_PATH)) return DecideFd(kFstat, dirfd);
    return DecidePath(kStat, dirfd, path);
}

#define FSTATAT_WRAPPER(name, type)                                   \
    int name(int dirfd, const char* path, type* st, int flags) {      \
        const int fault = DecideAt(dirfd, path, flags);               \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(dirfd, path, st, flags);                    \
    }
FSTATAT_WRAPPER(fstatat, struct stat)
FSTATAT_WRAPPER(fstatat64, struct stat64)

#define FXSTATAT_WRAPPER(name, type)                                          \
    int name(int ver, int dirfd, const char* path, type* st, int flags) {     \
        const int fault = DecideAt(dirfd, path, flags);                       \
        if (fault > 0) FAIL_WITH(fault);                                      \
        return REAL(name)(ver, dirfd, path, st, flags);                       \
    }
FXSTATAT_WRAPPER(__fxstatat, struct stat)
FXSTATAT_WRAPPER(__fxstatat64, struct stat64)

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) {
    const int fault = DecideAt(dirfd, path, flags);
    if (fault > 0) FAIL_WITH(fault);
    return REAL(statx)(dirfd, path, flags, mask, st);
}

/* ---- fstat ---- */
#define FSTAT_WRAPPER(name, type)                                     \
    int name(int fd, type* st) {                                      \
        const int fault = DecideFd(kFstat, fd);                       \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(fd, st);                                    \
    }
FSTAT_WRAPPER(fstat, struct stat)
FSTAT_WRAPPER(fstat64, struct stat64)

#define FXSTAT_WRAPPER(name, type)                                    \
    int name(int ver, int fd, type* st) {                             \
        const int fault = DecideFd(kFstat, fd);                       \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(ver, fd, st);                               \
    }
FXSTAT_WRAPPER(__fxstat, struct stat)
FXSTAT_WRAPPER(__fxstat64, struct stat64)

/* ---- open ---- */
static int NeedsMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

static int Opened(int counted, int fd) {
    if (counted) NoteOpened(fd);
    return fd;
}

#define OPEN_WRAPPER(name)                                            \
    int name(const char* path, int flags, ...) {                      \
        mode_t mode = 0;                                              \
        if (NeedsMode(flags)) {                                       \
            va_list ap;                                               \
            va_start(ap, flags);                                      \
            mode = va_arg(ap, mode_t);                                \
            va_end(ap);                                               \
        }                                                             \
        Initialise();                                                 \
        const int counted = IsOurPath(AT_FDCWD, path);                \
        const int fault = counted ? Decide(kOpen, path, -1) : 0;      \
        if (fault > 0) FAIL_WITH(fault);                              \
        return Opened(counted, REAL(name)(path, flags, mode));        \
    }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                              \
    int name(int dirfd, const char* path, int flags, ...) {               \
        mode_t mode = 0;                                                  \
        if (NeedsMode(flags)) {                                           \
            va_list ap;                                                   \
            va_start(ap, flags);                                          \
            mode = va_arg(ap, mode_t);                                    \
            va_end(ap);                                                   \
        }                                                                 \
        Initialise();                                                     \
        const int counted = IsOurPath(dirfd, path);                       \
        const int fault = counted ? Decide(kOpen, path, -1) : 0;          \
        if (fault > 0) FAIL_WITH(fault);                                  \
        return Opened(counted, REAL(name)(dirfd, path, flags, mode));     \
    }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

#define OPEN2_WRAPPER(name)                                           \
    int name(const char* path, int flags) {                           \
        Initialise();                                                 \
        const int counted = IsOurPath(AT_FDCWD, path);                \
        const int fault = counted ? Decide(kOpen, path, -1) : 0;      \
        if (fault > 0) FAIL_WITH(fault);                              \
        return Opened(counted, REAL(name)(path, flags));              \
    }
OPEN2_WRAPPER(__open_2)
OPEN2_WRAPPER(__open64_2)

#define OPENAT2_WRAPPER(name)                                         \
    int name(int dirfd, const char* path, int flags) {                \
        Initialise();                                                 \
        const int counted = IsOurPath(dirfd, path);                   \
        const int fault = counted ? Decide(kOpen, path, -1) : 0;      \
        if (fault > 0) FAIL_WITH(fault);                              \
        return Opened(counted, REAL(name)(dirfd, path, flags));       \
    }
OPENAT2_WRAPPER(__openat_2)
OPENAT2_WRAPPER(__openat64_2)

#define CREAT_WRAPPER(name)                                           \
    int name(const char* path, mode_t mode) {                         \
        Initialise();                                                 \
        const int counted = IsOurPath(AT_FDCWD, path);                \
        const int fault = counted ? Decide(kOpen, path, -1) : 0;      \
        if (fault > 0) FAIL_WITH(fault);                              \
        return Opened(counted, REAL(name)(path, mode));               \
    }
CREAT_WRAPPER(creat)
CREAT_WRAPPER(creat64)

/* ---- read and write ---- */
ssize_t read(int fd, void* buf, size_t count) {
    const int fault = DecideFd(kRead, fd);
    if (fault > 0) FAIL_WITH(fault);
    return REAL(read)(fd, buf, Shortened(fault, count));
}

ssize_t __read_chk(int fd, void* buf, size_t count, size_t size) {
    const int fault = DecideFd(kRead, fd);
    if (fault > 0) FAIL_WITH(fault);
    return REAL(__read_chk)(fd, buf, Shortened(fault, count), size);
}

#define PREAD_WRAPPER(name, off)                                              \
    ssize_t name(int fd, void* buf, size_t count, off offset) {               \
        const int fault = DecideFd(kRead, fd);                                \
        if (fault > 0) FAIL_WITH(fault);                                      \
        return REAL(name)(fd, buf, Shortened(fault, count), offset);          \
    }
PREAD_WRAPPER(pread, off_t)
PREAD_WRAPPER(pread64, off64_t)

#define PREAD_CHK_WRAPPER(name, off)                                                  \
    ssize_t name(int fd, void* buf, size_t count, off offset, size_t size) {          \
        const int fault = DecideFd(kRead, fd);                                        \
        if (fault > 0) FAIL_WITH(fault);                                              \
        return REAL(name)(fd, buf, Shortened(fault, count), offset, size);            \
    }
PREAD_CHK_WRAPPER(__pread_chk, off_t)
PREAD_CHK_WRAPPER(__pread64_chk, off64_t)

ssize_t write(int fd, const void* buf, size_t count) {
    const int fault = DecideFd(kWrite, fd);
    if (fault > 0) FAIL_WITH(fault);
    return REAL(write)(fd, buf, Shortened(fault, count));
}

#define PWRITE_WRAPPER(name, off)                                             \
    ssize_t name(int fd, const void* buf, size_t count, off offset) {         \
        const int fault = DecideFd(kWrite, fd);                               \
        if (fault > 0) FAIL_WITH(fault);                                      \
        return REAL(name)(fd, buf, Shortened(fault, count), offset);          \
    }
PWRITE_WRAPPER(pwrite, off_t)
PWRITE_WRAPPER(pwrite64, off64_t)

/* ---- close ---- */
int close(int fd) {
    const int fault = DecideFd(kClose, fd);
    if (fd >= 0 && fd < kMaxFd) g.ours[fd] = 0;
    const int result = REAL(close)(fd);
    if (fault > 0) FAIL_WITH(fault);  /* the descriptor is gone all the same */
    return result;
}

/* ---- fcntl ---- */
static int Fcntl(int (*real)(int, int, ...), int fd, int cmd, void* arg) {
    const int fault = DecideFd(kFcntl, fd);
    if (fault > 0) FAIL_WITH(fault);
    const int result = real(fd, cmd, arg);
    if ((cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC) && IsOurFd(fd)) NoteOpened(result);
    return result;
}

/* Every fcntl command takes at most one argument, an int or a pointer, which the calling
 * convention passes alike; glibc itself reads it as a pointer. */
int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    Initialise();
    return Fcntl(REAL(fcntl), fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    Initialise();
    return Fcntl(REAL(fcntl64), fd, cmd, arg);
}

/* ---- ftruncate ---- */
#define FTRUNCATE_WRAPPER(name, off)                                  \
    int name(int fd, off length) {                                    \
        const int fault = DecideFd(kFtruncate, fd);                   \
        if (fault > 0) FAIL_WITH(fault);                              \
        return REAL(name)(fd, length);                                \
    }
FTRUNCATE_WRAPPER(ftruncate, off_t)
FTRUNCATE_WRAPPER(ftruncate64, off64_t)
