// A tiny LD_PRELOAD library that makes chosen system calls on one file fail, to show how the
// batch command meets failures that a healthy file system never gives.
//
// XKT_FAULT="CALL:SUFFIX:ERRNO[:SKIP[:COUNT]]" fails CALL (stat, fstat, read, write or lock,
// the last being fcntl's open-file-description lock commands) on a file whose path ends in
// SUFFIX, with the errno number ERRNO, after SKIP such calls have passed, COUNT times (every
// time when COUNT is absent). A descriptor's path is what /proc/self/fd shows for it.
// Both the plain and the 64-bit calls are defined below under their own names.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = {};
    char suffix[256] = {};
    int err = 0;
    long skip = 0;
    long count = -1;  // -1: every time
    bool armed = false;
};

Fault& TheFault() {
    static Fault fault = [] {
        Fault f;
        const char* setting = std::getenv("XKT_FAULT");
        if (setting && std::sscanf(setting, "%15[^:]:%255[^:]:%d:%ld:%ld", f.call, f.suffix, &f.err, &f.skip,
                                &f.count) >= 3)
            f.armed = true;
        return f;
    }();
    return fault;
}

bool EndsWith(const char* path, const char* suffix) {
    const size_t n = std::strlen(path), s = std::strlen(suffix);
    return n >= s && std::strcmp(path + n - s, suffix) == 0;
}

// Whether this call fails; sets errno when it does.
bool Fails(const char* call, const char* path) {
    Fault& f = TheFault();
    if (!f.armed || std::strcmp(call, f.call) != 0 || !path || !EndsWith(path, f.suffix)) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.count == 0) return false;
    if (f.count > 0) --f.count;
    errno = f.err;
    return true;
}

bool FdFails(const char* call, int fd) {
    if (!TheFault().armed || std::strcmp(call, TheFault().call) != 0) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int saved = errno;
    const ssize_t n = readlink(link, path, sizeof path - 1);
    errno = saved;
    if (n < 0) return false;
    path[n] = '\0';
    return Fails(call, path);
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

#define XKT_PATH_CALL(name, statType)                                                  \
    int name(const char* path, struct statType* st) {                                  \
        static auto next = Next<int (*)(const char*, struct statType*)>(#name);        \
        if (Fails("stat", path)) return -1;                                            \
        return next(path, st);                                                         \
    }
XKT_PATH_CALL(stat, stat)
XKT_PATH_CALL(stat64, stat64)

#define XKT_FSTAT_CALL(name, statType)                                                 \
    int name(int fd, struct statType* st) {                                            \
        static auto next = Next<int (*)(int, struct statType*)>(#name);                \
        if (FdFails("fstat", fd)) return -1;                                           \
        return next(fd, st);                                                           \
    }
XKT_FSTAT_CALL(fstat, stat)
XKT_FSTAT_CALL(fstat64, stat64)

ssize_t read(int fd, void* buf, size_t n) {
    static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (FdFails("read", fd)) return -1;
    return next(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (FdFails("write", fd)) return -1;
    return next(fd, buf, n);
}

#define XKT_PWRITE_CALL(name, offType)                                                 \
    ssize_t name(int fd, const void* buf, size_t n, offType offset) {                  \
        static auto next = Next<ssize_t (*)(int, const void*, size_t, offType)>(#name); \
        if (FdFails("write", fd)) return -1;                                           \
        return next(fd, buf, n, offset);                                               \
    }
XKT_PWRITE_CALL(pwrite, off_t)
XKT_PWRITE_CALL(pwrite64, off64_t)

#define XKT_FCNTL_CALL(name)                                                           \
    int name(int fd, int cmd, ...) {                                                   \
        static auto next = Next<int (*)(int, int, ...)>(#name);                        \
        va_list args;                                                                  \
        va_start(args, cmd);                                                           \
        void* arg = va_arg(args, void*);                                               \
        va_end(args);                                                                  \
        if ((cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW) && FdFails("lock", fd)) return -1; \
        return next(fd, cmd, arg);                                                     \
    }
XKT_FCNTL_CALL(fcntl)
XKT_FCNTL_CALL(fcntl64)

}  // extern "C"
