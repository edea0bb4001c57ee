// The built command, run as a user runs it: exit status, standard output and error, files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "Analysis.h"
#include "CommandRunner.h"
#include "TempDir.h"
#include "SystemReasons.h"
#include "TestCaptures.h"

namespace xkt {
namespace {

using test::PathExists;
using test::ReadWholeFile;
using test::WriteWholeFile;

// The progress caption in UTF-8 bytes; ProgressLine builds every progress update from it.
const std::string kCaption = "Analyzov\xC3\xA1no - ";
// The hint line that ends most usage errors.
const std::string kTry = "Try 'xktcut-batch --help'.\n";
// Every name an output of these tests may have.
const char* const kOutputNames[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT", "registry.txt", "STDOUT.TXT"};

// Each test gets its own temporary folder. `config` under it is where the command looks for its
// usual settings file; a test creates it only when it needs it.
class BatchCommandTest : public ::testing::Test {
protected:
    // Runs xktcut-batch from `workingDir` (the temporary folder by default), with its own
    // configuration folder and home.
    test::CommandResult Batch(const std::vector<std::string>& args, test::CommandSetup setup = {}) {
        // Runs from tmp, so relative input names in the tests resolve there.
        if (setup.workingDir.empty()) setup.workingDir = tmp.path();
        // Points the usual settings file to config/XKTCut.ini, and HOME into tmp, so the real
        // user's settings are never read.
        setup.env.emplace_back("XDG_CONFIG_HOME", config);
#ifdef _WIN32
        setup.env.emplace_back("APPDATA", config);
#endif
        setup.env.emplace_back("HOME", tmp / "home");
        return test::RunCommand(XKT_BATCH_COMMAND, args, setup);
    }

    // A folder that already exists makes mkdir fail, which fails the test.
    void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

    // The output files of a folder, by name; a missing file is absent from the map.
    static std::map<std::string, std::string> Outputs(const std::string& dir) {
        // Only the names in kOutputNames are looked at. Comparing two maps compares both the set
        // of files and their whole contents.
        std::map<std::string, std::string> files;
        for (const char* name : kOutputNames)
            if (PathExists(dir + "/" + name)) files[name] = ReadWholeFile(dir + "/" + name);
        return files;
    }

    test::TempDir tmp;
    // Declared after `tmp`, which it is built from.
    const std::string config = tmp / "config";
};

// UsualFile and SettingsOption both give the hand-written settings; the other two give the
// defaults.
enum class SettingsFrom { MissingUsualFile, DefaultsOption, UsualFile, SettingsOption };

struct SameBytesCase {
    const char* name;
    bool sample;  // the sample capture, else the worked example
    SettingsFrom from;
};

// Eight cases. Each runs the command on a copy of the input in cmd and RunAnalysis on a copy in
// ref, and the output files must match byte for byte.
TEST_F(BatchCommandTest, WritesTheSameBytesAsRunAnalysis) {
    const std::string sample = ReadWholeFile(XKT_SAMPLE_CAPTURE);
    const SameBytesCase cases[] = {
        {"sample, no settings file", true, SettingsFrom::MissingUsualFile},
        {"sample, --defaults", true, SettingsFrom::DefaultsOption},
        {"sample, usual file", true, SettingsFrom::UsualFile},
        {"sample, --settings", true, SettingsFrom::SettingsOption},
        {"worked example, no settings file", false, SettingsFrom::MissingUsualFile},
        {"worked example, --defaults", false, SettingsFrom::DefaultsOption},
        {"worked example, usual file", false, SettingsFrom::UsualFile},
        {"worked example, --settings", false, SettingsFrom::SettingsOption},
    };
    int caseNumber = 0;
    for (const SameBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // case1 to case8 keep the cases' folders apart.
        const std::string base = tmp / ("case" + std::to_string(++caseNumber));
        const std::string cmdDir = base + "/cmd", refDir = base + "/ref";
        MakeDir(base);
        MakeDir(cmdDir);
        MakeDir(refDir);
        const std::string input = c.sample ? sample : test::WorkedExampleCapture();
        for (const std::string& dir : {cmdDir, refDir}) {
            // Both folders start from the same input and the same earlier outputs, so the appended
            // results are comparable.
            WriteWholeFile(dir + "/Pelkor.xkt", input);
            // Earlier runs left something behind, ended by a Ctrl-Z that appending cuts off.
            WriteWholeFile(dir + "/REGISTR.TXT", "earlier\r\n\x1A");
            WriteWholeFile(dir + "/registry.txt", "earlier\r\n");
        }

        std::vector<std::string> args;
        // Decides which settings the reference run uses.
        const bool fromFile = c.from == SettingsFrom::UsualFile || c.from == SettingsFrom::SettingsOption;
        if (c.from == SettingsFrom::UsualFile) {
            // Created here and removed at the end of the loop.
            MakeDir(config);
            WriteWholeFile(config + "/XKTCut.ini", test::HandWrittenSettingsFile());
        } else if (c.from == SettingsFrom::SettingsOption) {
            WriteWholeFile(base + "/my.ini", test::HandWrittenSettingsFile());
            // The path is relative to tmp, the command's working folder.
            args = {"--settings", "case" + std::to_string(caseNumber) + "/my.ini"};
        } else if (c.from == SettingsFrom::DefaultsOption) {
            // A usual file that --defaults must ignore.
            MakeDir(config);
            WriteWholeFile(config + "/XKTCut.ini", test::HandWrittenSettingsFile());
            // The usual file holds non-default settings, so a command that read it despite
            // --defaults would write different outputs.
            args = {"--defaults"};
        }
        args.push_back("case" + std::to_string(caseNumber) + "/cmd/Pelkor.xkt");

        const test::CommandResult r = Batch(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.err.find("cmd/Pelkor.xkt -> "), std::string::npos) << r.err;

        // The same run made directly; the section the command sends to its standard output
        // goes to a file here.
        ExtractionSettings settings = fromFile ? test::HandWrittenSettings() : ExtractionSettings::Defaults();
        // An empty output name sends that section to the command's standard output; the reference
        // run writes it to STDOUT.TXT instead, so it can be compared with r.out.
        if (settings.nvRamTextListing.outputFileName.empty())
            settings.nvRamTextListing.outputFileName = "STDOUT.TXT";
        {
            // The scope restores the working folder before the next case.
            test::ScopedCurrentDir cd(refDir);
            NullProgressReporter none;
            RunAnalysis(refDir + "/Pelkor.xkt", settings, none);
        }
        std::map<std::string, std::string> expected = Outputs(refDir);
        std::string expectedStdout;
        // STDOUT.TXT is removed from the expected files, since the command writes no such file;
        // its bytes become the expected standard output. When no section goes there, the command
        // must print nothing.
        if (expected.count("STDOUT.TXT")) {
            expectedStdout = expected["STDOUT.TXT"];
            expected.erase("STDOUT.TXT");
        }
        EXPECT_EQ(Outputs(cmdDir), expected);
        EXPECT_EQ(r.out, expectedStdout);
        // Exactly one dump file, whichever settings apply.
        EXPECT_EQ(expected.count("UE_RAM.NVR"), 1u) << "every case cuts at least the dump";

        // Only the worked example under the defaults has fixed expected bytes. The registers are
        // appended after "earlier\r\n" with the Ctrl-Z gone, and no UE_RAM.TXT is written.
        if (!c.sample && !fromFile) {
            EXPECT_EQ(expected["REGISTR.TXT"], "earlier\r\n" + test::WorkedExampleRegisters());
            EXPECT_EQ(expected["UE_RAM.NVR"], test::WorkedExampleDump());
            EXPECT_EQ(expected.count("UE_RAM.TXT"), 0u);
        }

        // The command never writes a settings file.
        if (c.from == SettingsFrom::MissingUsualFile) {
            // Not even the config folder is created.
            EXPECT_FALSE(PathExists(config));
        } else if (c.from != SettingsFrom::SettingsOption) {
            // DefaultsOption and UsualFile: the usual file is left byte for byte.
            EXPECT_EQ(ReadWholeFile(config + "/XKTCut.ini"), test::HandWrittenSettingsFile());
        }
        if (c.from == SettingsFrom::SettingsOption) {
            EXPECT_EQ(ReadWholeFile(base + "/my.ini"), test::HandWrittenSettingsFile());
        }

        // The next case starts without a usual file.
        unlink((config + "/XKTCut.ini").c_str());
        // In the cases without a usual file these calls fail, which does no harm.
        rmdir(config.c_str());
    }
}

// A missing input is reported and skipped. The other inputs are still processed, and the exit
// status becomes 1.
TEST_F(BatchCommandTest, GoesOnAfterAMissingInputAndExitsWithOne) {
    MakeDir(tmp / "a");
    MakeDir(tmp / "b");
    WriteWholeFile(tmp / "a/in.xkt", test::WorkedExampleCapture());
    WriteWholeFile(tmp / "b/in.xkt", test::WorkedExampleCapture());

    // Relative and absolute names are mixed; each summary names the input as given, with the
    // output file in the input's folder.
    const test::CommandResult r = Batch({"--defaults", "a/in.xkt", "a/missing.xkt", tmp / "b/in.xkt"});
    EXPECT_EQ(r.exitStatus, 1);
    // With standard error not a terminal, nothing is printed but the summaries and the error.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "a/in.xkt -> a/REGISTR.TXT: 1 section, 3 lines appended\n"
              "a/in.xkt -> a/UE_RAM.NVR: 1 section, 4 lines appended\n"
              "xktcut-batch: a/missing.xkt: File not found. (" + test::kReasonNoSuchFile + ")\n" +
                  tmp / "b/in.xkt -> " + tmp / "b/REGISTR.TXT: 1 section, 3 lines appended\n" +
                  tmp / "b/in.xkt -> " + tmp / "b/UE_RAM.NVR: 1 section, 4 lines appended\n");
    // Each folder holds only the worked example's results, since no earlier output existed.
    for (const char* dir : {"a", "b"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(ReadWholeFile(tmp / dir + "/REGISTR.TXT"), test::WorkedExampleRegisters());
        EXPECT_EQ(ReadWholeFile(tmp / dir + "/UE_RAM.NVR"), test::WorkedExampleDump());
    }
}

// -q removes the summary lines but not the error line or the exit status of 1; the output is still
// written.
TEST_F(BatchCommandTest, QuietKeepsErrorsOnly) {
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    const test::CommandResult r = Batch({"-q", "--defaults", "in.xkt", "gone.xkt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "xktcut-batch: gone.xkt: File not found. (" + test::kReasonNoSuchFile + ")\n");
    EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), test::WorkedExampleRegisters());
}

// Every usage error exits 2 before any input is processed. A --settings file that cannot be read
// is reported without the hint line.
TEST_F(BatchCommandTest, UsageErrorsExitWithTwoAndTouchNothing) {
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, "xktcut-batch: missing INPUT operand\n" + kTry},
        {{"--frobnicate", "in.xkt"}, "xktcut-batch: unrecognized option '--frobnicate'\n" + kTry},
        {{"-z", "in.xkt"}, "xktcut-batch: invalid option -- 'z'\n" + kTry},
        {{"in.xkt", "--settings"}, "xktcut-batch: option '--settings' requires an argument\n" + kTry},
        {{"--settings", "s.ini", "--defaults", "in.xkt"},
         "xktcut-batch: options '--settings' and '--defaults' are mutually exclusive\n" + kTry},
        {{"--settings", "s.ini", "in.xkt"},
         "xktcut-batch: cannot read settings file 's.ini': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const test::CommandResult r = Batch(c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // in.xkt is named in several cases, yet nothing is written.
    EXPECT_FALSE(PathExists(tmp / "REGISTR.TXT"));
    // The config folder is never created.
    EXPECT_FALSE(PathExists(config));
}

// Settings other than those asked for never run: exit 2, a line naming the file, no output.
TEST_F(BatchCommandTest, UnusableSettingsExitWithTwoAndTouchNothing) {
#ifdef _WIN32
    // The usual path is joined with a backslash on Windows.
    const std::string kSeparator = "\\";  // the settings folder is joined the Windows way
#else
    const std::string kSeparator = "/";
#endif
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    // The folder exists so that the third case can put a folder where the usual file should be.
    MakeDir(config);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool usualFileIsAFolder;
        std::string err;
    };
    // /etc/passwd can be read but has no [ValueSave] section; /dev/zero is refused before it is
    // read; a folder in the usual file's place gives EISDIR.
    const Case cases[] = {
        {"no settings file at all", {"-s", "/etc/passwd", "in.xkt"}, false,
         "xktcut-batch: settings file '/etc/passwd' has no [ValueSave] section\n"},
        {"endless device", {"--settings=/dev/zero", "in.xkt"}, false,
         "xktcut-batch: cannot read settings file '/dev/zero': Not a regular file\n"},
        {"usual file unreadable", {"in.xkt"}, true,
         "xktcut-batch: cannot read settings file '" + config + kSeparator + "XKTCut.ini': Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.usualFileIsAFolder) MakeDir(config + "/XKTCut.ini");
        const test::CommandResult r = Batch(c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        // No output file appears in the working folder.
        EXPECT_EQ(Outputs(tmp.path()).size(), 0u);
    }
    // --defaults is the way to run without them.
    const test::CommandResult r = Batch({"-q", "--defaults", "in.xkt"});
    // Even with the usual file still a folder, --defaults runs and writes the registers.
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), test::WorkedExampleRegisters());
}

TEST_F(BatchCommandTest, HelpAndVersion) {
    const test::CommandResult version = Batch({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The version line goes to standard output.
    EXPECT_EQ(version.out, std::string("xktcut-batch ") + XKT_TEST_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    // --help wins even after an operand, and no input is processed; rfind at position 0 checks
    // that the output begins with the usage line.
    const test::CommandResult help = Batch({"in.xkt", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: xktcut-batch [OPTION]... INPUT...\n", 0), 0u);
    EXPECT_EQ(help.err, "");
}

// A failed write to standard output makes --help and --version exit 1 with a write error on
// standard error.
TEST_F(BatchCommandTest, HelpAndVersionReportAFailedWrite) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        test::CommandSetup setup;
        std::string err;
    };
    // `full` sends standard output to a device that reports no space; `closed` leaves it closed,
    // so writes fail with a bad descriptor.
    test::CommandSetup full, closed;
    full.stdoutFile = test::FullDevice();
    closed.stdoutClosed = true;
    const Case cases[] = {
        {"--help, disk full", {"--help"}, full, "xktcut-batch: write error: No space left on device\n"},
        {"--version, disk full", {"--version"}, full, "xktcut-batch: write error: No space left on device\n"},
        {"--help, closed", {"--help"}, closed, "xktcut-batch: write error: Bad file descriptor\n"},
        {"--version, closed", {"--version"}, closed, "xktcut-batch: write error: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        // Without a full device, stdoutFile is empty and those cases are skipped.
        if (c.setup.stdoutFile.empty() && !c.setup.stdoutClosed) continue;  // no full device here
#ifdef _WIN32
        // The C library of Windows discards what goes to a missing standard output.
        if (c.setup.stdoutClosed) continue;
#endif
        SCOPED_TRACE(c.name);
        const test::CommandResult r = Batch(c.args, c.setup);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

// ProgressLine(14) is "\r" + kCaption + "   14%".
std::string ProgressLine(int percent) { return "\r" + kCaption + "   " + std::to_string(percent) + "%"; }

// Progress is shown only when standard error is a terminal; a file gets just the summaries.
TEST_F(BatchCommandTest, ShowsProgressOnlyOnATerminal) {
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    const std::string summary = "in.xkt -> REGISTR.TXT: 1 section, 3 lines appended\n"
                                "in.xkt -> UE_RAM.NVR: 1 section, 4 lines appended\n";

    const test::CommandResult toFile = Batch({"--defaults", "in.xkt"});
    EXPECT_EQ(toFile.exitStatus, 0);
    EXPECT_EQ(toFile.err, summary);
#ifdef _WIN32
    GTEST_SKIP() << "a console cannot be captured here; Windows shows progress on a console only";
#endif

    test::CommandSetup onTerminal;
    onTerminal.stderrOnTerminal = true;
    const test::CommandResult shown = Batch({"--defaults", "in.xkt"}, onTerminal);
    EXPECT_EQ(shown.exitStatus, 0);
    std::string progress;
    // Eight updates from 0 to 100 percent, each starting with a carriage return that overwrites
    // the last.
    for (int p : {0, 14, 29, 43, 57, 71, 86, 100}) progress += ProgressLine(p);
    // 21 spaces cover the longest line: the caption's 14 characters, 3 spaces and "100%".
    progress += "\r" + std::string(21, ' ') + "\r";  // blanked before the summary
    EXPECT_EQ(shown.terminal, progress + summary);

    const test::CommandResult quiet = Batch({"--quiet", "--defaults", "in.xkt"}, onTerminal);
    EXPECT_EQ(quiet.exitStatus, 0);
    // --quiet also drops progress on a terminal.
    EXPECT_EQ(quiet.terminal, "");
}

// An empty Edit3_Text sends the register section to standard output, and its summary says
// "standard output"; the other keys keep their defaults, so UE_RAM.NVR is still written.
TEST_F(BatchCommandTest, SectionsToAnEmptyNameGoToStandardOutput) {
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    WriteWholeFile(tmp / "s.ini", "[ValueSave]\r\nEdit3_Text=\r\n");

    const test::CommandResult piped = Batch({"-s", "s.ini", "in.xkt"});
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(piped.out, test::WorkedExampleRegisters());
    EXPECT_EQ(piped.err, "in.xkt -> standard output: 1 section, 3 lines appended\n"
                         "in.xkt -> UE_RAM.NVR: 1 section, 4 lines appended\n");

#ifdef _WIN32
    GTEST_SKIP() << "a console cannot be captured here";
#endif
    // On a terminal shared by both streams the progress would tear the sections apart.
    test::CommandSetup shared;
    // With both streams on one terminal, no progress is printed, only the section and the
    // summaries.
    shared.stderrOnTerminal = shared.stdoutOnTerminal = true;
    const test::CommandResult onTerminal = Batch({"-s", "s.ini", "in.xkt"}, shared);
    EXPECT_EQ(onTerminal.exitStatus, 0);
    EXPECT_EQ(onTerminal.terminal, test::WorkedExampleRegisters() +
                                       "in.xkt -> standard output: 1 section, 3 lines appended\n"
                                       "in.xkt -> UE_RAM.NVR: 1 section, 4 lines appended\n");
}

}  // namespace
}  // namespace xkt
