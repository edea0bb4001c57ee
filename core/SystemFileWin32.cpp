// SystemFile on Windows: the Win32 file calls themselves. Sharing is Windows' own (also
// between processes), and every failure carries the code GetLastError gives.
#include "SystemFile.h"

#include <windows.h>

#include "InOutError.h"
#include "SystemErrors.h"
#include "WideNames.h"

namespace xkt {

namespace {

constexpr int kInvalidHandle = 6;  // ERROR_INVALID_HANDLE: no standard input to read
constexpr int kWriteFault = 29;    // ERROR_WRITE_FAULT: a write that wrote nothing

bool g_standardStreams = true;
// The LineFiles writing a buffered standard output (a file or a pipe): at most one, as if
// it had been opened with CreateFile's sharing, so that two channels never tear each
// other's lines. A console gets every line whole and is shared freely.
int g_standardOutputWriters = 0;

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

[[noreturn]] void ThrowLastError(const std::string& name) { ThrowSystemError(static_cast<int>(GetLastError()), name); }

// The kind test of a writing open. GetFileType answers FILE_TYPE_UNKNOWN for a handle it
// cannot tell, and for one that is no handle at all.
bool KindOf(HANDLE h, FileKind& kind) {
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: kind = FileKind::Disk; return true;
    case FILE_TYPE_CHAR: kind = FileKind::CharacterDevice; return true;
    case FILE_TYPE_PIPE: kind = FileKind::Other; return true;
    default: return false;
    }
}

void MoveTo(HANDLE h, uint64_t offset, const std::string& name) {
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError(name);
}

}  // namespace

SystemFile::~SystemFile() { CloseQuietly(); }

void SystemFile::SetStandardStreamsAvailable(bool available) { g_standardStreams = available; }

FileKind SystemFile::OpenStandard(OpenHow how) {
    const bool reading = how == OpenHow::Read;
    const int unavailable = reading ? kInvalidHandle : ioerr::kNotOpenForOutput;
    const std::string name;  // a standard stream has none
    if (!g_standardStreams) throw EInOutError(unavailable, name);
    const HANDLE h = GetStdHandle(reading ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) throw EInOutError(unavailable, name);
    FileKind kind = FileKind::Other;
    if (!reading) {
        if (!KindOf(h, kind)) throw EInOutError(ioerr::kNotOpenForOutput, name);
        if (kind != FileKind::CharacterDevice) {
            if (g_standardOutputWriters > 0) throw EInOutError(ioerr::kSharingViolation, name);
            ++g_standardOutputWriters;
            sharesStdout_ = true;
        }
    }
    name_.clear();
    handle_ = reinterpret_cast<intptr_t>(h);
    owns_ = false;
    return kind;
}

FileKind SystemFile::Open(const std::string& name, OpenHow how, bool& appends) {
    std::wstring wide;
    if (!ToWideName(name, wide)) throw EInOutError(ioerr::kInvalidName, name);
    if (how == OpenHow::AppendOrCreate) how = FileNameExists(name) ? OpenHow::Append : OpenHow::CreateOrAppend;
    DWORD access = GENERIC_READ, share = FILE_SHARE_WRITE, creation = OPEN_EXISTING;
    if (how == OpenHow::Create) {
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ;
        creation = CREATE_ALWAYS;
    } else if (how == OpenHow::Append || how == OpenHow::CreateOrAppend) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ;
    }
    appends = how == OpenHow::Append;
    // Windows refuses to write a read-only file by itself; Wine run as root (as in the
    // tests) would let it through, so the rule is checked here first, as on Linux.
    if (how != OpenHow::Read) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw EInOutError(ioerr::kAccessDenied, name, SystemReason(ERROR_ACCESS_DENIED));
    }
    HANDLE h;
    if (how == OpenHow::CreateOrAppend) {
        // Created only where nothing is; whatever is there by now is appended to.
        h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
            appends = true;
            h = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    } else {
        h = CreateFileW(wide.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) ThrowLastError(name);

    FileKind kind = FileKind::Disk;  // reading makes no kind test
    if (how != OpenHow::Read && !KindOf(h, kind)) {
        CloseHandle(h);
        throw EInOutError(ioerr::kNotOpenForOutput, name);
    }
    name_ = name;
    handle_ = reinterpret_cast<intptr_t>(h);
    owns_ = true;
    return kind;
}

size_t SystemFile::Read(char* buf, size_t n) {
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), buf, static_cast<DWORD>(n), &got, nullptr)) {
        const DWORD err = GetLastError();
        // A pipe whose writer has gone, or a read at the end: the physical end.
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
        ThrowSystemError(static_cast<int>(err), name_);
    }
    return got;
}

void SystemFile::Write(const char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        DWORD wrote = 0;
        if (!WriteFile(AsHandle(handle_), buf + done, static_cast<DWORD>(n - done), &wrote, nullptr))
            ThrowLastError(name_);
        if (wrote == 0) throw EInOutError(kWriteFault, name_);
        done += wrote;
    }
}

uint64_t SystemFile::Size() {
    DWORD high = 0;
    const DWORD low = GetFileSize(AsHandle(handle_), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) ThrowLastError(name_);
    return (uint64_t(high) << 32) | low;
}

size_t SystemFile::ReadAt(uint64_t offset, char* buf, size_t n) {
    MoveTo(AsHandle(handle_), offset, name_);
    size_t got = 0;
    while (got < n) {
        const size_t r = Read(buf + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

void SystemFile::CutAt(uint64_t length) {
    MoveTo(AsHandle(handle_), length, name_);
    if (!SetEndOfFile(AsHandle(handle_))) ThrowLastError(name_);
}

void SystemFile::WriteFrom(uint64_t offset) { MoveTo(AsHandle(handle_), offset, name_); }

bool SystemFile::Identity(FileIdentity& file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(AsHandle(handle_), &info)) return false;
    file = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

void SystemFile::Close() {
    if (handle_ == kNoHandle) return;
    const HANDLE h = AsHandle(handle_);
    const bool owns = owns_;
    handle_ = kNoHandle;
    owns_ = false;
    if (sharesStdout_) --g_standardOutputWriters;
    sharesStdout_ = false;
    if (owns && !CloseHandle(h)) ThrowLastError(name_);
}

void SystemFile::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
    }
}

bool FileNameExists(const std::string& name) {
    std::wstring wide;
    if (name.empty() || !ToWideName(name, wide)) return false;
    // A directory search takes these as wildcards ("<", ">" and '"' the DOS ones); no
    // file's name holds them.
    if (wide.find_first_of(L"*?<>\"") != std::wstring::npos) return false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace xkt
