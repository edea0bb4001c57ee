// Where the settings file lives on Windows.
#include "SettingsLocation.h"

#include <windows.h>

#include <stdexcept>

#include "WideNames.h"

namespace xkt {

namespace {

// The first call returns the size the value needs; zero means the variable is unset.
std::string Variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), size);
    // A second result that is zero, or not below the first size, means the value changed between
    // the calls; that gives an empty string rather than a cut value.
    if (got == 0 || got >= size) return {};
    value.resize(got);
    return FromWideName(value);
}

std::string Join(std::string folder, std::string_view name) {
    // A backslash is added only when the folder does not already end in a separator; an empty
    // folder gives the bare name.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += name;
    return folder;
}

// Any existing entry that is not a folder counts.
bool IsFile(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !ToWideName(path, wide)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string WindowsDirectory() {
    wchar_t buf[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
    // A result above MAX_PATH means the buffer was too small. The empty result then skips both old
    // places.
    return n == 0 || n > MAX_PATH ? std::string() : FromWideName(std::wstring(buf, n));
}

}  // namespace

std::string SettingsFilePath() {
    const std::string appData = Variable(L"APPDATA");
    if (appData.empty()) throw std::runtime_error("No application data folder for the settings file");
    return Join(appData, kIniFileName);
}

std::string SettingsFileToReadFor(const std::string& path, const std::string& ownFile,
                                  const std::string& localAppData, const std::string& windowsDir) {
    // The fallback applies only to the user's own file while it is missing; any other path is read
    // as given.
    if (path != ownFile || IsFile(path)) return path;
    if (!localAppData.empty() && windowsDir.size() > 2 && windowsDir[1] == ':') {
        // Windows redirected a program's writes to C:\Windows into this per-user copy.
        const std::string virtualStore = Join(Join(localAppData, "VirtualStore") + windowsDir.substr(2), kIniFileName);
        if (IsFile(virtualStore)) return virtualStore;
    }
    if (!windowsDir.empty()) {
        const std::string old = Join(windowsDir, kIniFileName);
        if (IsFile(old)) return old;
    }
    return path;
}

std::string SettingsFileToRead(const std::string& path) {
    std::string ownFile;
    // Without APPDATA there is no own file to compare with, so `path` is read as given.
    try {
        ownFile = SettingsFilePath();
    } catch (const std::exception&) {
        return path;
    }
    return SettingsFileToReadFor(path, ownFile, Variable(L"LOCALAPPDATA"), WindowsDirectory());
}

}  // namespace xkt
