/*
 * Checks where the settings file is looked for. On POSIX, SettingsFilePathFor works from given
 * XDG_CONFIG_HOME and HOME values, and SettingsFilePath reads the real environment through
 * ScopedEnv. On Windows the path lies under APPDATA. There, SettingsFileToReadFor picks an older
 * copy from the Windows directory or its VirtualStore until the user's own file exists.
 */
#include "SettingsLocation.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace xkt {
namespace {

#ifndef _WIN32
// Only an absolute XDG_CONFIG_HOME is used, without doubling a trailing slash; otherwise an
// absolute HOME gets .config appended, and with neither usable the result is empty, as for the
// relative HOME.
TEST(SettingsFilePathFor, ConfigFolderOrHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/XKTCut.ini"},
        {"/cfg/", "/home/u", "/cfg/XKTCut.ini"},
        {"/", "/home/u", "/XKTCut.ini"},
        {nullptr, "/home/u", "/home/u/.config/XKTCut.ini"},
        {"", "/home/u", "/home/u/.config/XKTCut.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/XKTCut.ini"},
        {nullptr, "/home/u/", "/home/u/.config/XKTCut.ini"},
        {nullptr, "/", "/.config/XKTCut.ini"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "home", ""},
    };
    for (const Case& c : cases) {
        // Unset variables show as "(unset)", so the null and empty rows differ in the trace.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(SettingsFilePathFor(c.xdg, c.home), c.expected);
    }
}

#endif

// Sets or unsets a variable for the lifetime of the object.
class ScopedEnv {
public:
    // Keeps the old value, if any, before changing it; a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Points at the caller's string, which must outlive the object; string literals do here.
    const char* name_;
    std::optional<std::string> old_;
};

#ifdef _WIN32
TEST(SettingsFilePath, IsInTheUsersApplicationData) {
    ScopedEnv appData("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
    EXPECT_EQ(SettingsFilePath(), "C:\\Users\\u\\AppData\\Roaming\\XKTCut.ini");
}

// Until the user's own file exists, the one an earlier installation left in the Windows
// directory (or Windows' per-user copy of it) is read; any other file is read as named.
TEST(SettingsFileToRead, CarriesOverTheWindowsDirectorysFile) {
    test::TempDir tmp;
    const std::string own = tmp / "roaming/XKTCut.ini";
    const std::string local = tmp / "local";
    const std::string windows = tmp / "windows";
    // The VirtualStore copy lives under local + "/VirtualStore" + the Windows directory's path
    // without its drive, so the path is split after the two-character drive prefix.
    const std::string drive = windows.substr(0, 2), windowsPart = windows.substr(2);
    ASSERT_EQ(drive[1], ':');
    const std::string virtualStore = local + "/VirtualStore" + windowsPart + "/XKTCut.ini";
    std::filesystem::create_directories(tmp / "roaming");
    std::filesystem::create_directories(windows);
    std::filesystem::create_directories(local + "/VirtualStore" + windowsPart);

    auto toRead = [&](const std::string& path) { return SettingsFileToReadFor(path, own, local, windows); };
    EXPECT_EQ(toRead(own), own);  // nothing to carry over
    test::WriteWholeFile(windows + "/XKTCut.ini", "old");
    // Only the Windows directory's file exists, so it is the one read, named with a backslash
    // before the file name.
    EXPECT_EQ(toRead(own), windows + "\\XKTCut.ini");
    test::WriteWholeFile(virtualStore, "virtualised");
    // The VirtualStore copy wins over the Windows directory's own; its content is checked rather
    // than its path.
    EXPECT_EQ(test::ReadWholeFile(toRead(own)), "virtualised");
    EXPECT_EQ(toRead(tmp / "other.ini"), tmp / "other.ini");
    test::WriteWholeFile(own, "own");
    EXPECT_EQ(toRead(own), own);
}
#else
TEST(SettingsFilePath, ReadsTheEnvironment) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/some/config");
        ScopedEnv home("HOME", "/some/home");
        EXPECT_EQ(SettingsFilePath(), "/some/config/XKTCut.ini");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "");
        ScopedEnv home("HOME", "/some/home");
        EXPECT_EQ(SettingsFilePath(), "/some/home/.config/XKTCut.ini");
    }
    {
        // Without HOME the account's home folder is taken.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        const std::string path = SettingsFilePath();
        EXPECT_EQ(path.front(), '/');
        // 19 is the length of "/.config/XKTCut.ini"; the home part comes from the account, so only
        // the two ends are checked.
        EXPECT_EQ(path.substr(path.size() - 19), "/.config/XKTCut.ini");
    }
}
#endif

}  // namespace
}  // namespace xkt
