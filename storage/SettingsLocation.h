// Where the settings file lives: one place per user, independent of the current directory
// and of the program's folder.
#pragma once

#include <string>
#include <string_view>

namespace xkt {

// The file's name, as the settings dialog names it (also in error messages).
inline constexpr std::string_view kIniFileName = "XKTCut.ini";
// The one section that holds every key.
inline constexpr std::string_view kIniSection = "ValueSave";

// "$XDG_CONFIG_HOME/XKTCut.ini", or "$HOME/.config/XKTCut.ini" when that variable is unset,
// empty or not absolute (a relative one would move the file with the current directory).
// Without a usable HOME the home folder of the user's account is taken. Throws
// std::runtime_error when no home folder can be found at all.
std::string SettingsFilePath();

// The same rule over given values of XDG_CONFIG_HOME and HOME (nullptr for an unset one);
// returns an empty string when neither gives an absolute folder.
std::string SettingsFilePathFor(const char* xdgConfigHome, const char* home);

}  // namespace xkt
