/*
 * Turns the argument list into a ParsedCommandLine by walking it once with a Parser. Each argument
 * is an input, "--", a long option or a group of short ones. Each recognised option goes through
 * Apply, which fills in either the result's options or one of the parser's flags. The first
 * failure stops the walk and returns what was built so far, marked as a usage error. After the
 * walk, the flags decide the action and the settings source. HelpText and VersionText give the
 * fixed texts.
 */
#include "BatchOptions.h"

#include <string_view>

#include "Version.h"

namespace xkt::cli {

namespace {

enum class OptionId { Settings, Defaults, Quiet, Help, Version };

struct LongOption {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

// No two names share a first letter, so any non-empty prefix picks at most one entry. Only an
// empty name, as in "--=x", is a prefix of all five and comes out ambiguous.
constexpr LongOption kLongOptions[] = {
    {"settings", OptionId::Settings, true},
    {"defaults", OptionId::Defaults, false},
    {"quiet", OptionId::Quiet, false},
    {"help", OptionId::Help, false},
    {"version", OptionId::Version, false},
};

struct Parser {
    ParsedCommandLine result;
    bool help = false;
    bool version = false;
    bool defaults = false;
    // Set by both -s and --settings. Together with `defaults` it is checked only after the whole
    // walk, so the two conflict whatever their order.
    bool namedFile = false;

    void Apply(OptionId id, const std::string& value) {
        switch (id) {
        case OptionId::Settings:
            namedFile = true;
            result.options.settingsFile = value;
            break;
        case OptionId::Defaults: defaults = true; break;
        case OptionId::Quiet: result.options.quiet = true; break;
        case OptionId::Help: help = true; break;
        case OptionId::Version: version = true; break;
        }
    }

    // Always returns false, so a parse step can end with `return Fail(...)`. Run stops at the
    // first false, so only one failure message is ever recorded by the walk.
    bool Fail(std::string message) {
        result.action = ParsedCommandLine::Action::UsageError;
        result.error = std::move(message);
        return false;
    }

    // "--name", "--name=value" or an unambiguous prefix of a name.
    bool ParseLong(const std::vector<std::string>& args, size_t& i) {
        const std::string& arg = args[i];
        const size_t eq = arg.find('=');
        // The name lies between "--" and the first '=', or runs to the end. For "--settings=a=b"
        // the name is "settings" and the value is "a=b". Since the argument starts with "--", eq
        // is at least 2.
        const std::string_view name = std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);

        const LongOption* found = nullptr;
        int prefixMatches = 0;
        for (const LongOption& o : kLongOptions) {
            if (o.name == name) {
                found = &o;
                prefixMatches = 1;
                break;
            }
            // A partial name counts every entry it begins: "--q" finds only quiet. The exact-match
            // break above keeps a full name from being counted twice.
            if (o.name.substr(0, name.size()) == name) {
                found = &o;
                ++prefixMatches;
            }
        }
        // The message shows the argument as typed, up to any '=', rather than the full option
        // name.
        const std::string shown(arg.substr(0, eq));
        if (!found) return Fail("unrecognized option '" + shown + "'");
        if (prefixMatches > 1) return Fail("option '" + shown + "' is ambiguous");

        std::string value;
        // A value after '=' may be empty ("--settings=" gives an empty file name). Without '=',
        // the next argument is taken whatever it looks like, even one starting with '-'. Advancing
        // i makes Run's loop skip it.
        if (found->takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return Fail("option '--" + std::string(found->name) + "' requires an argument");
            }
        } else if (eq != std::string::npos) {
            return Fail("option '--" + std::string(found->name) + "' doesn't allow an argument");
        }
        Apply(found->id, value);
        return true;
    }

    // "-q", "-qh", "-sFILE", "-s FILE".
    bool ParseShort(const std::vector<std::string>& args, size_t& i) {
        const std::string& arg = args[i];
        // Letters are read left to right, and 's' ends the group because the rest of the argument,
        // or else the next argument, is its value. "-qsFILE" sets quiet and the file FILE, while
        // "-sq" names the file "q".
        for (size_t k = 1; k < arg.size(); ++k) {
            switch (arg[k]) {
            case 'q': Apply(OptionId::Quiet, {}); break;
            case 'h': Apply(OptionId::Help, {}); break;
            case 's':
                if (k + 1 < arg.size()) {
                    Apply(OptionId::Settings, arg.substr(k + 1));
                } else if (i + 1 < args.size()) {
                    Apply(OptionId::Settings, args[++i]);
                } else {
                    return Fail("option requires an argument -- 's'");
                }
                return true;
            default:
                // --version has no short letter, so "-v" fails here too.
                return Fail(std::string("invalid option -- '") + arg[k] + "'");
            }
        }
        return true;
    }

    ParsedCommandLine Run(const std::vector<std::string>& args) {
        bool optionsEnded = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // An empty argument is also too short to be an option and becomes an input. After
            // "--", every argument is an input, even another "--".
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                // "-" alone is an ordinary name here: a capture is read twice, so it
                // cannot come from a pipe.
                result.options.inputs.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg[1] == '-') {
                if (!ParseLong(args, i)) return result;
            } else {
                if (!ParseShort(args, i)) return result;
            }
        }

        // The order gives help precedence over version, both over the --settings/--defaults
        // conflict, and that over a missing input: "--help --defaults -s x" yields Help.
        if (help) {
            result.action = ParsedCommandLine::Action::Help;
        } else if (version) {
            result.action = ParsedCommandLine::Action::Version;
        } else if (namedFile && defaults) {
            Fail("options '--settings' and '--defaults' are mutually exclusive");
        } else if (result.options.inputs.empty()) {
            Fail("missing INPUT operand");
        }
        // These run whatever the action. With both flags set, NamedFile is left, though the action
        // is then a usage error unless help or version was asked for.
        if (defaults) result.options.settingsSource = SettingsSource::Defaults;
        if (namedFile) result.options.settingsSource = SettingsSource::NamedFile;
        return result;
    }
};

}  // namespace

// A fresh Parser per call, so no flag carries over from an earlier parse.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    return Parser().Run(args);
}

std::string HelpText() {
    return std::string("Usage: ") + kProgramName + " [OPTION]... INPUT...\n" +
           "Cut the register listings, NV RAM dumps and NV RAM text listings out of each\n"
           "capture file INPUT, in turn, and append them to their output files, as the\n"
           "XKTCut window does.\n"
           "\n"
           "The settings are those that XKTCut's settings dialog shows after loading\n"
           "XKTCut.ini from $XDG_CONFIG_HOME (or ~/.config); the defaults when there is\n"
           "no such file. A settings file that is there but cannot be read stops the\n"
           "command. This command never writes a settings file. A relative output\n"
           "name is taken in the folder of the INPUT; an empty one sends that channel's\n"
           "sections to standard output.\n"
           "\n"
           "  -s, --settings=FILE  read the settings from FILE, an INI file laid out as\n"
           "                         XKTCut.ini, with a [ValueSave] section\n"
           "      --defaults       use the default settings and read no settings file\n"
           "  -q, --quiet          show neither the progress nor the summaries\n"
           "  -h, --help           display this help and exit\n"
           "      --version        output version information and exit\n"
           "\n"
           "While standard error is a terminal, the progress of each INPUT is shown on it.\n"
           "After each INPUT, a summary on standard error names every output file that\n"
           "received a section, with the number of sections and of lines appended (the\n"
           "separator lines included). A failed INPUT is reported on one line and the\n"
           "command goes on with the next one.\n"
           "\n"
           "Exit status:\n"
           " 0  if every INPUT was analysed,\n"
           " 1  if any INPUT failed,\n"
           " 2  if the command line or the settings file was unusable.\n";
}

// XKT_VERSION is joined to " " as an adjacent string literal at compile time.
std::string VersionText() { return std::string(kProgramName) + " " XKT_VERSION "\n"; }

}  // namespace xkt::cli
