/*
 * Test helpers for disk and process state. TempDir makes a uniquely named folder under the
 * system's temporary folder and removes it with its contents when destroyed, and ScopedCurrentDir
 * changes the current folder and later restores it. ReadWholeFile and WriteWholeFile move raw
 * bytes with no line-end translation. PathExists and OpenDescriptorCount let tests look for
 * leftover files and leaked handles. Each helper has a Windows branch and a POSIX branch, chosen
 * at compile time.
 */
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xkt::test {

#ifdef _WIN32
TempDir::TempDir() {
    // Forward slashes throughout, so that tests join names with "/" on both platforms.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Up to 100 random names: create_directory returns false when the folder already exists, so a
    // clash just tries another name, and only 100 clashes in a row make the constructor throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir = base / ("xkt-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) {
            path_ = dir.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR falls back to /tmp as an unset one does; mkdtemp replaces the six X in place
    // with a unique suffix and creates the folder.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/xkt-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}
#endif

TempDir::~TempDir() {
    // Every step reports through ec instead of throwing, since a destructor must not throw; a
    // folder that is already gone ends both steps quietly.
    std::error_code ec;
    // Tests make files read-only; give write permission back so that removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // add keeps the other permission bits and only sets owner read, write and execute.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

#ifdef _WIN32
ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
    // Saved before the change so the destructor can go back; if entering fails the constructor
    // throws, no destructor runs, and the current folder stays as it was.
    old_ = std::filesystem::current_path().string();
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) throw std::runtime_error("cannot enter " + dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}
#else
ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd failed");
    old_ = buf;
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

// A failure to return is ignored; the (void)! only silences the unused-result warning.
ScopedCurrentDir::~ScopedCurrentDir() { (void)!chdir(old_.c_str()); }
#endif

namespace {
// A UTF-8 name as the streams take it: on Windows, through the wide API.
std::filesystem::path NativeName(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::u8path(path);
#else
    return path;
#endif
}
}  // namespace

std::string ReadWholeFile(const std::string& path) {
    // Binary mode, so CR LF pairs reach the test exactly as stored; a file that cannot be opened
    // throws.
    std::ifstream in(NativeName(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // trunc replaces any earlier content; the folder must already exist.
    std::ofstream out(NativeName(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifdef _WIN32
bool PathExists(const std::string& path) {
    try {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present, as with
        // lstat on POSIX; any other error counts as absent.
        return std::filesystem::symlink_status(NativeName(path), ec).type() != std::filesystem::file_type::not_found && !ec;
    } catch (const std::exception&) {
        return false;  // not UTF-8: no file can have that name
    }
}

// The handles of this process in the system's list of every process's handles (Wine's
// GetProcessHandleCount gives 0, and probing handle values misses sparse ones).
int OpenDescriptorCount() {
    struct HandleEntry {
        ULONG ownerPid;
        UCHAR objectType;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleList {
        ULONG count;
        HandleEntry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    static const Query query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    constexpr ULONG kSystemHandleInformation = 16;
    std::vector<char> buffer(1 << 16);
    // Grows the buffer to the larger of twice its size and the size the call reports until the
    // whole table fits; once past 64 MiB it gives -1.
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        if (status == 0) break;
        if (buffer.size() > (64u << 20)) return -1;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
    }
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    const ULONG self = GetCurrentProcessId();
    int n = 0;
    // Counts the entries whose owner is this process, each match adding 1.
    for (ULONG i = 0; i < list->count; ++i) n += list->entries[i].ownerPid == self;
    return n;
}
#else
bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int OpenDescriptorCount() {
    int n = 0;
    // Without /proc the count stays 0.
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
        n -= 3;  // ".", ".." and the descriptor of the listing itself
    }
    return n;
}
#endif

}  // namespace xkt::test
