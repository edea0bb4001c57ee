// The current folder on Windows, through the wide API.
#include "CurrentFolder.h"

#include <windows.h>

#include "InOutError.h"
#include "SystemErrors.h"
#include "WideNames.h"

namespace xkt {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

void EnterFolder(const std::string& folder) {
    std::wstring wide;
    // A name that cannot be converted to wide characters fails with the invalid-name code before
    // any system call.
    if (!ToWideName(folder, wide)) throw EInOutError(ioerr::kInvalidName, folder);
    if (!SetCurrentDirectoryW(wide.c_str())) ThrowSystemError(int(GetLastError()), folder);
}

bool IsAbsoluteName(const std::string& name) {
    if (!name.empty() && IsSeparator(name[0])) return true;
    // So "C:\x" and "/x" are absolute, while "C:x" lies in drive C's current folder.
    return name.size() >= 3 && IsDriveLetter(name[0]) && name[1] == ':' && IsSeparator(name[2]);
}

size_t FolderPartLength(const std::string& name) {
    const size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos) return separator + 1;
    // "C:name" lies in drive C's current folder.
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return 2;
    return 0;
}

SavedCurrentFolder::SavedCurrentFolder() {
    // Asked with no buffer, the call gives the length needed including the terminating NUL; once
    // filled, it gives the length without it, so a result of size or more means the buffer was too
    // small.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring wide(size, L'\0');
    const DWORD got = size ? GetCurrentDirectoryW(size, wide.data()) : 0;
    if (got == 0 || got >= size) {
        error_ = int(GetLastError());
        return;
    }
    wide.resize(got);
    name_ = FromWideName(wide);
}

SavedCurrentFolder::~SavedCurrentFolder() {
    std::wstring wide;
    // Nothing happens when the folder had no name or the name cannot be converted; a failure to
    // return is ignored.
    if (!name_.empty() && ToWideName(name_, wide)) SetCurrentDirectoryW(wide.c_str());
}

}  // namespace xkt
