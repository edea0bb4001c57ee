/*
 * Checks ParseCommandLine, which turns an argument list into a ParsedCommandLine whose action is
 * Run, Help, Version or UsageError, carrying either the run's options or an error text.
 * Table-driven cases cover GNU-style long and short options, abbreviations, grouped flags, "--"
 * and how option values are taken, then the order in which help, version and usage errors take
 * precedence. The help and version texts are checked last: the usage line that starts the help,
 * the options it mentions, and the exact version line.
 */
#include "BatchOptions.h"

#include <gtest/gtest.h>

namespace xkt::cli {
namespace {

using Action = ParsedCommandLine::Action;
using Args = std::vector<std::string>;

// One command line that should parse as a run, with the settings source and file, the quiet flag
// and the input operands it should yield.
struct RunCase {
    const char* name;
    Args args;
    SettingsSource source;
    std::string settingsFile;
    bool quiet;
    Args inputs;
};

// Options may come after the inputs, a later -s replaces an earlier one, and the word after -s or
// --settings is always its value, even "--defaults", so that case yields NamedFile rather than
// Defaults. Operands keep their order, duplicates and raw non-UTF-8 bytes.
TEST(BatchOptions, ReadsRunsInTheGnuManner) {
    const RunCase cases[] = {
        {"one input", {"a.xkt"}, SettingsSource::UsualFile, "", false, {"a.xkt"}},
        {"inputs keep their order", {"b", "a", "b"}, SettingsSource::UsualFile, "", false, {"b", "a", "b"}},
        {"--settings FILE", {"--settings", "s.ini", "a"}, SettingsSource::NamedFile, "s.ini", false, {"a"}},
        {"--settings=FILE", {"--settings=s.ini", "a"}, SettingsSource::NamedFile, "s.ini", false, {"a"}},
        {"value holding '='", {"--settings=x=y.ini", "a"}, SettingsSource::NamedFile, "x=y.ini", false, {"a"}},
        {"abbreviated", {"--sett", "s.ini", "a"}, SettingsSource::NamedFile, "s.ini", false, {"a"}},
        {"-s FILE", {"-s", "s.ini", "a"}, SettingsSource::NamedFile, "s.ini", false, {"a"}},
        {"-sFILE", {"-ss.ini", "a"}, SettingsSource::NamedFile, "s.ini", false, {"a"}},
        {"grouped -qs FILE", {"-qs", "s.ini", "a"}, SettingsSource::NamedFile, "s.ini", true, {"a"}},
        {"the last --settings wins", {"-s", "1.ini", "-s", "2.ini", "a"}, SettingsSource::NamedFile, "2.ini", false, {"a"}},
        {"a value that looks like an option", {"-s", "--defaults", "a"}, SettingsSource::NamedFile, "--defaults", false, {"a"}},
        {"--defaults", {"--defaults", "a"}, SettingsSource::Defaults, "", false, {"a"}},
        {"--quiet after the inputs", {"a", "b", "--quiet"}, SettingsSource::UsualFile, "", true, {"a", "b"}},
        {"-q", {"-q", "a"}, SettingsSource::UsualFile, "", true, {"a"}},
        {"-- ends the options", {"--", "-q", "--defaults"}, SettingsSource::UsualFile, "", false, {"-q", "--defaults"}},
        {"a lone - is a name", {"-"}, SettingsSource::UsualFile, "", false, {"-"}},
        {"bytes used as they are", {"caf\xE9 \xFF.xkt"}, SettingsSource::UsualFile, "", false, {"caf\xE9 \xFF.xkt"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine r = ParseCommandLine(c.args);
        // ASSERT rather than EXPECT, so a case that does not parse as a run skips checking options
        // that would mean nothing; the streamed error shows why it failed.
        ASSERT_EQ(r.action, Action::Run) << r.error;
        EXPECT_EQ(r.options.settingsSource, c.source);
        EXPECT_EQ(r.options.settingsFile, c.settingsFile);
        EXPECT_EQ(r.options.quiet, c.quiet);
        EXPECT_EQ(r.options.inputs, c.inputs);
    }
}

// A command line whose outcome is not a run; error is empty for Help and Version.
struct ActionCase {
    const char* name;
    Args args;
    Action action;
    std::string error;  // with UsageError
};

// --help outranks --version, operands and the exclusivity of --settings and --defaults, but an
// unknown option placed before it still gives a usage error, as the last case shows. For
// "--fast=1" the error names only the part before '='.
TEST(BatchOptions, RecognisesHelpVersionAndUsageErrors) {
    const ActionCase cases[] = {
        {"--help alone", {"--help"}, Action::Help, ""},
        {"-h", {"-h"}, Action::Help, ""},
        {"--help with inputs", {"a", "--help"}, Action::Help, ""},
        {"--help wins over --version", {"--version", "--help"}, Action::Help, ""},
        {"--help wins over exclusive options", {"--defaults", "-s", "x", "--help"}, Action::Help, ""},
        {"--version", {"--version"}, Action::Version, ""},
        {"--vers", {"--vers"}, Action::Version, ""},
        {"no input", {}, Action::UsageError, "missing INPUT operand"},
        {"options but no input", {"-q", "--defaults"}, Action::UsageError, "missing INPUT operand"},
        {"unknown long option", {"--fast", "a"}, Action::UsageError, "unrecognized option '--fast'"},
        {"unknown long option with value", {"--fast=1", "a"}, Action::UsageError, "unrecognized option '--fast'"},
        {"unknown short option", {"-x", "a"}, Action::UsageError, "invalid option -- 'x'"},
        {"unknown in a group", {"-qx", "a"}, Action::UsageError, "invalid option -- 'x'"},
        {"--settings without a file", {"a", "--settings"}, Action::UsageError, "option '--settings' requires an argument"},
        {"-s without a file", {"a", "-s"}, Action::UsageError, "option requires an argument -- 's'"},
        {"--settings with --defaults", {"--settings", "s.ini", "--defaults", "a"}, Action::UsageError,
         "options '--settings' and '--defaults' are mutually exclusive"},
        {"flag given a value", {"--quiet=yes", "a"}, Action::UsageError, "option '--quiet' doesn't allow an argument"},
        {"unknown option before --help", {"--fast", "--help"}, Action::UsageError, "unrecognized option '--fast'"},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine r = ParseCommandLine(c.args);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(BatchOptions, RefusesAnAmbiguousAbbreviation) {
    // No two option names share a first letter, so the one abbreviation that fits several
    // is the empty name of "--=x".
    const ParsedCommandLine r = ParseCommandLine({"--=x", "a"});
    // The empty name before '=' is a prefix of every long option, so it fits all of them and is
    // reported as ambiguous instead of matching the first.
    EXPECT_EQ(r.action, Action::UsageError);
    EXPECT_EQ(r.error, "option '--' is ambiguous");
}

TEST(BatchOptions, HelpAndVersionTexts) {
    const std::string help = HelpText();
    // rfind with position 0 only matches at the start, so this checks that the help text begins
    // with the usage line; the options below only need to appear somewhere in it.
    EXPECT_EQ(help.rfind("Usage: xktcut-batch [OPTION]... INPUT...\n", 0), 0u);
    for (const char* option : {"--settings=FILE", "--defaults", "--quiet", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(help.back(), '\n');
    // The version line is exactly the program name, a space, XKT_TEST_VERSION and a newline.
    EXPECT_EQ(VersionText(), std::string("xktcut-batch ") + XKT_TEST_VERSION + "\n");
}

}  // namespace
}  // namespace xkt::cli
