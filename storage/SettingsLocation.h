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

// Linux: "$XDG_CONFIG_HOME/XKTCut.ini", or "$HOME/.config/XKTCut.ini" when that variable is unset,
// empty or not absolute (a relative one would move the file with the current directory).
// Without a usable HOME the home folder of the user's account is taken. Throws
// std::runtime_error when no home folder can be found at all.
// Windows: "%APPDATA%\XKTCut.ini" (the user's roaming application data), since no
// ordinary user may write the Windows directory where the file once lived.
std::string SettingsFilePath();

// The file to read the settings of `path` from. On Windows, while the user's own file
// (SettingsFilePath) does not exist yet, an XKTCut.ini that an earlier installation left
// in the Windows directory, or in its per-user virtual store, is read instead, so that
// the settings carry over; saves still go to `path`. Elsewhere `path` itself.
std::string SettingsFileToRead(const std::string& path);

#ifdef _WIN32
// The same rule over given folders: `path` when it exists or is not `ownFile`; else the
// first existing of "<localAppData>\VirtualStore\<windowsDir without its drive>\XKTCut.ini"
// and "<windowsDir>\XKTCut.ini"; else `path`.
std::string SettingsFileToReadFor(const std::string& path, const std::string& ownFile,
                                  const std::string& localAppData, const std::string& windowsDir);
#endif

#ifndef _WIN32
// The same rule over given values of XDG_CONFIG_HOME and HOME (nullptr for an unset one);
// returns an empty string when neither gives an absolute folder.
std::string SettingsFilePathFor(const char* xdgConfigHome, const char* home);
#endif

}  // namespace xkt
