/*
 * Finds the settings file on POSIX. The order is XDG_CONFIG_HOME, then HOME/.config, then the
 * account's home folder from the password database, and each is used only when it begins with '/'.
 */
#include "SettingsLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace xkt {

namespace {
bool IsAbsoluteFolder(const char* value) { return value && value[0] == '/'; }

std::string Join(std::string folder, std::string_view name) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder += '/';
    folder += name;
    return folder;
}
}  // namespace

std::string SettingsFilePathFor(const char* xdgConfigHome, const char* home) {
    if (IsAbsoluteFolder(xdgConfigHome)) return Join(xdgConfigHome, kIniFileName);
    if (IsAbsoluteFolder(home)) return Join(Join(home, ".config"), kIniFileName);
    return {};
}

std::string SettingsFilePath() {
    std::string path = SettingsFilePathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!path.empty()) return path;
    const passwd* account = getpwuid(getuid());
    path = SettingsFilePathFor(nullptr, account ? account->pw_dir : nullptr);
    if (path.empty()) throw std::runtime_error("No home folder for the settings file");
    return path;
}

// There is no fallback here, so the file read is the file saved.
std::string SettingsFileToRead(const std::string& path) { return path; }

}  // namespace xkt
