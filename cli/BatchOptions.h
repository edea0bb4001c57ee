// The command line of xktcut-batch, read in the GNU manner.
#pragma once

#include <string>
#include <vector>

namespace xkt::cli {

inline constexpr const char* kProgramName = "xktcut-batch";

enum class SettingsSource {
    UsualFile,  // XKTCut.ini in the configuration folder; defaults when it is missing
    NamedFile,  // --settings FILE, which must exist
    Defaults,   // --defaults: no file at all
};

struct BatchOptions {
    SettingsSource settingsSource = SettingsSource::UsualFile;
    std::string settingsFile;  // with NamedFile
    bool quiet = false;
    std::vector<std::string> inputs;  // file-system bytes, as given
};

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    BatchOptions options;
    std::string error;  // with UsageError: one line, without the program name
};

// Reads the arguments after the program name. Options and inputs may be mixed; "--" ends
// the options. Long options may be abbreviated while the abbreviation is unambiguous and
// take their value as "--settings=FILE" or as the next argument; short ones may be grouped
// ("-qs FILE", "-sFILE"). --help wins over --version, both over a missing INPUT.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help and of --version, each ending in a newline.
std::string HelpText();
std::string VersionText();

}  // namespace xkt::cli
