// Reading and replacing the settings file on Windows, through the wide API.
#include "IniFileOnDisk.h"

#include <windows.h>

#include <system_error>

#include "WideNames.h"

namespace xkt {

namespace {

// Wraps a Windows error code in std::system_error under the system category, so failures here
// surface as the std::system_error the header promises.
[[noreturn]] void ThrowCode(DWORD code, const std::string& what) {
    throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

// Reads the thread's last error in the same call; callers use it right after the failing API call
// so that no other call replaces the code first.
[[noreturn]] void ThrowLastError(const std::string& what) { ThrowCode(GetLastError(), what); }

// Converts to UTF-16 for the wide API. An empty path, or one ToWideName refuses, throws
// ERROR_INVALID_NAME, so a save always names a file.
std::wstring Wide(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !ToWideName(path, wide)) ThrowCode(ERROR_INVALID_NAME, "invalid file name " + path);
    return wide;
}

// Owns one HANDLE and closes it on destruction unless it holds INVALID_HANDLE_VALUE; copying is
// deleted so each handle is closed at most once.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Marks the handle closed before calling CloseHandle, so the destructor never closes it a
    // second time even when this call fails; the result lets the caller report a failed close.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

// Creates `dir` and its missing parents.
void CreateFolders(const std::wstring& dir) {
    // Stops at an empty name or any path that already exists. For "C:\a\b" with neither folder
    // present, it recurses into "C:\a", where the character before the separator is ':' so the
    // drive is not recursed into; it then creates C:\a, then C:\a\b. ERROR_ALREADY_EXISTS is
    // accepted in case the folder appeared in between.
    if (dir.empty() || GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    const size_t separator = dir.find_last_of(L"\\/");
    if (separator != std::wstring::npos && separator > 0 && dir[separator - 1] != L':')
        CreateFolders(dir.substr(0, separator));
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowLastError("cannot create folder " + FromWideName(dir));
}

}  // namespace

// A missing file gives a default-constructed IniDocument.
IniDocument LoadIniDocument(const std::string& path) {
    std::optional<IniDocument> document = LoadIniDocumentIfPresent(path);
    return document ? std::move(*document) : IniDocument();
}

std::optional<IniDocument> LoadIniDocumentIfPresent(const std::string& path) {
    // Unlike SaveIniDocument, an empty path is not an error here: it counts as no file.
    if (path.empty()) return std::nullopt;  // names no file
    std::wstring wide;
    if (!ToWideName(path, wide)) ThrowCode(ERROR_INVALID_NAME, "invalid file name " + path);
    // A folder is refused with EISDIR before it is opened.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw std::system_error(std::make_error_code(std::errc::is_a_directory), path + " is a folder");
    // Sharing read, write and delete lets another process keep the file open, or rename or delete
    // it, without this open failing.
    Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // A missing name and a missing folder on the way both count as no file.
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return std::nullopt;
        ThrowCode(err, "cannot open " + path);  // a folder gives ERROR_ACCESS_DENIED
    }
    // Only a file on a disk: a device or a pipe in its place could hang or never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throw std::system_error(make_error_code(IniFileError::NotARegularFile), path);
    DWORD high = 0;
    // Any nonzero high part means more than 4 GiB, so it is over kMaxIniFileSize (16 MiB) as well.
    const DWORD low = GetFileSize(file.get(), &high);
    if (high != 0 || low > kMaxIniFileSize)
        throw std::system_error(std::make_error_code(std::errc::file_too_large), path);
    std::string bytes;
    char buffer[8192];
    // Reads in 8 KiB pieces until ReadFile reports zero bytes, which marks the end of the file.
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) ThrowLastError("cannot read " + path);
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return IniDocument::Parse(bytes);
}

void SaveIniDocument(const std::string& path, const IniDocument& document) {
    const std::wstring target = Wide(path);
    const size_t separator = target.find_last_of(L"\\/");
    // The folder is everything before the last separator: "C:\x\XKTCut.ini" gives "C:\x". A bare
    // name gives ".", the current folder.
    const std::wstring dir = separator == std::wstring::npos ? L"." : target.substr(0, separator);
    // The folder must exist before the temporary file can be created in it.
    CreateFolders(dir);

    // The old attributes are kept here so they can be put back after the replacement.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        const std::error_code denied = std::make_error_code(std::errc::permission_denied);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw std::system_error(denied, path + " is a folder");
        if (attributes & FILE_ATTRIBUTE_READONLY) throw std::system_error(denied, path + " is read-only");
    }

    // The new content goes to a file of its own beside the old one, which it then replaces
    // whole: a failure at any point leaves the old file as it was.
    static unsigned serial = 0;
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails on a name that is taken. ERROR_FILE_EXISTS moves on to the next serial, and
    // any other error throws at once. The process id and a counter that lasts for the whole
    // process keep the names apart. For example, process 4242's first save tries
    // "<dir>\XKTCut-4242-0.tmp". At most 100 names are tried.
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = dir + L"\\XKTCut-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++) + L".tmp";
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) ThrowLastError("cannot create a file beside " + path);
    }
    // All 100 names were taken.
    if (h == INVALID_HANDLE_VALUE) ThrowCode(ERROR_FILE_EXISTS, "cannot create a file beside " + path);
    Handle file(h);
    // Deletes the temporary file on every exit before the move succeeds, including each throw
    // below; it refers to `temp`, which outlives it.
    struct RemoveUnlessMoved {
        const std::wstring& name;
        bool moved = false;
        ~RemoveUnlessMoved() {
            if (!moved) DeleteFileW(name.c_str());
        }
    } cleanup{temp};

    const std::string bytes = document.Bytes();
    DWORD wrote = 0;
    // An empty document writes nothing, and a short write counts as a failure.
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &wrote, nullptr) || wrote != bytes.size()))
        ThrowLastError("cannot write " + FromWideName(temp));
    // The bytes reach the disk before the file takes the target's name.
    if (!FlushFileBuffers(file.get())) ThrowLastError("cannot flush " + FromWideName(temp));
    // The file is closed before it is moved, and a failed close is reported.
    if (!file.Close()) ThrowLastError("cannot close " + FromWideName(temp));

    // ReplaceFile keeps the old file's attributes and security; a new file is moved in.
    const bool replaced = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // On failure the cleanup removes the temporary file and the old file stays as it was.
    if (!replaced) ThrowLastError("cannot replace " + path);
    // After the move the temporary name no longer exists, so the cleanup must not delete it.
    cleanup.moved = true;
    // Hidden, system and the like stay as they were, also where ReplaceFile drops them.
    if (exists) SetFileAttributesW(target.c_str(), attributes);
}

}  // namespace xkt
