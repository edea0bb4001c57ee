#include "SettingsLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace xkt {
namespace {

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
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(SettingsFilePathFor(c.xdg, c.home), c.expected);
    }
}

// Sets or unsets a variable for the lifetime of the object.
class ScopedEnv {
public:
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
    const char* name_;
    std::optional<std::string> old_;
};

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
        EXPECT_EQ(path.substr(path.size() - 19), "/.config/XKTCut.ini");
    }
}

}  // namespace
}  // namespace xkt
