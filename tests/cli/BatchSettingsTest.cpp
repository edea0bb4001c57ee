/*
 * Tests LoadBatchSettings, which turns BatchOptions into ExtractionSettings from one of three
 * sources: the defaults, the usual settings file in the configuration folder, or a file named on
 * the command line. The fixture points XDG_CONFIG_HOME (and APPDATA on Windows) at a folder inside
 * a fresh temporary directory, so the usual file's place is known and starts out absent. It
 * restores the old value afterwards. The cases check several things: a usual file that is absent
 * or lacks the section gives the defaults, and files that are read stay byte for byte as they
 * were. A named file that is missing, not regular or lacks a [ValueSave] section throws
 * SettingsFileError with an exact message. Integer values come back as the dialog shows them.
 */
#include "BatchSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "SettingsFields.h"
#include "TempDir.h"
#include "TestCaptures.h"

namespace xkt::cli {
namespace {

using test::PathExists;
using test::ReadWholeFile;
using test::WriteWholeFile;

// Points the configuration folder at a temporary one for the test's lifetime.
class BatchSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // std::optional tells an unset variable from an empty one, so TearDown can put back
        // exactly what was there.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        // The config folder is only named here, not created; tests that need it call mkdir first,
        // and the missing-file test relies on it staying absent.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
#ifdef _WIN32
        if (const char* old = std::getenv("APPDATA")) oldAppData_ = old;
        setenv("APPDATA", config.c_str(), 1);
#endif
    }
    void TearDown() override {
        // When there was no old value the variable is removed rather than set empty, so later
        // tests see the environment as it was.
        if (oldConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
#ifdef _WIN32
        if (oldAppData_) setenv("APPDATA", oldAppData_->c_str(), 1);
#endif
    }

    // Tests pass a file only together with SettingsSource::NamedFile; for the other sources it
    // stays empty.
    static BatchOptions From(SettingsSource source, std::string file = {}) {
        BatchOptions o;
        o.settingsSource = source;
        o.settingsFile = std::move(file);
        o.inputs = {"x.xkt"};
        return o;
    }

    // Members initialise in declaration order, so tmp exists before config is built from it, and
    // config before usualFile.
    test::TempDir tmp;
    const std::string config = tmp / "config";
    const std::string usualFile = config + "/XKTCut.ini";

private:
    std::optional<std::string> oldConfig_;
    std::optional<std::string> oldAppData_;
};

TEST_F(BatchSettingsTest, UsualFileMissingGivesTheDefaultsAndCreatesNothing) {
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), ExtractionSettings::Defaults());
    // Checking the folder rather than the file shows loading does not even create the
    // configuration folder.
    EXPECT_FALSE(PathExists(config));
}

TEST_F(BatchSettingsTest, UsualFileIsReadAsTheDialogReadsItAndLeftAsItWas) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    WriteWholeFile(usualFile, test::HandWrittenSettingsFile());
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), test::HandWrittenSettings());
    // Comparing the bytes after loading shows the usual file is read without being rewritten or
    // normalised.
    EXPECT_EQ(ReadWholeFile(usualFile), test::HandWrittenSettingsFile());
}

TEST_F(BatchSettingsTest, DefaultsIgnoreEveryFile) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    WriteWholeFile(usualFile, test::HandWrittenSettingsFile());
    // The usual file holds non-default values, so equality with the defaults shows it was not
    // consulted at all.
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::Defaults)), ExtractionSettings::Defaults());
}

TEST_F(BatchSettingsTest, NamedFileTakesThePlaceOfTheUsualOne) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    // The usual file gives Edit1_Text another value, so any value taken from it would break the
    // equality with HandWrittenSettings.
    WriteWholeFile(usualFile, "[ValueSave]\r\nEdit1_Text=usual\r\n");
    WriteWholeFile(tmp / "mine.ini", test::HandWrittenSettingsFile());
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::NamedFile, tmp / "mine.ini")),
              test::HandWrittenSettings());
    EXPECT_EQ(ReadWholeFile(tmp / "mine.ini"), test::HandWrittenSettingsFile());
}

#ifndef _WIN32  // FIFOs, devices and links are POSIX matters
// Ends the test program when a call hangs, instead of leaving the suite waiting forever.
class HangGuard {
public:
    // SIGALRM's default action ends the whole test program after 20 seconds, so a read blocking on
    // a FIFO fails the run instead of hanging it.
    HangGuard() { alarm(20); }
    // alarm(0) cancels the pending alarm so it cannot fire during a later test.
    ~HangGuard() { alarm(0); }
};

// Runs with settings other than those asked for never happen: a named file that is missing,
// cannot be read or is no settings file at all stops the batch.
TEST_F(BatchSettingsTest, NamedFileThatCannotBeReadIsAnError) {
    HangGuard guard;
    // Each entry needs its own rejection: a directory, a FIFO (opening it to read would block with
    // no writer, hence the guard), a link to that FIFO, and a link to a missing target.
    ASSERT_EQ(mkdir((tmp / "folder.ini").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo.ini", (tmp / "to-fifo.ini").c_str()), 0);
    ASSERT_EQ(symlink("gone.ini", (tmp / "dangling.ini").c_str()), 0);
    // These two are readable but lack [ValueSave], which is reported in a different message form
    // from a read failure.
    WriteWholeFile(tmp / "empty.ini", "");
    WriteWholeFile(tmp / "other.ini", "[Other]\r\nEdit1_Text=x\r\n");
    struct Case {
        std::string path;
        std::string message;
    };
    // A read failure puts the system's reason after the quoted path; devices and FIFOs, also when
    // reached through a link, are refused as not regular. An empty path is reported as missing.
    // /etc/passwd stands for an existing, readable file with no such section.
    const Case cases[] = {
        {tmp / "missing.ini", "cannot read settings file '" + tmp / "missing.ini" + "': No such file or directory"},
        {tmp / "dangling.ini", "cannot read settings file '" + tmp / "dangling.ini" + "': No such file or directory"},
        {tmp / "folder.ini", "cannot read settings file '" + tmp / "folder.ini" + "': Is a directory"},
        {"", "cannot read settings file '': No such file or directory"},
        {"/dev/zero", "cannot read settings file '/dev/zero': Not a regular file"},
        {tmp / "fifo.ini", "cannot read settings file '" + tmp / "fifo.ini" + "': Not a regular file"},
        {tmp / "to-fifo.ini", "cannot read settings file '" + tmp / "to-fifo.ini" + "': Not a regular file"},
        {"/etc/passwd", "settings file '/etc/passwd' has no [ValueSave] section"},
        {tmp / "empty.ini", "settings file '" + tmp / "empty.ini" + "' has no [ValueSave] section"},
        {tmp / "other.ini", "settings file '" + tmp / "other.ini" + "' has no [ValueSave] section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Returning normally records a failure and the loop goes on; an exception of any other
        // type escapes and fails the whole test.
        try {
            LoadBatchSettings(From(SettingsSource::NamedFile, c.path));
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

#endif

// [VALUESAVE] counts as the section, so names match without regard to case; a section with no keys
// leaves every value at its default.
TEST_F(BatchSettingsTest, NamedFileWithAnEmptySectionGivesTheDefaults) {
    WriteWholeFile(tmp / "mine.ini", "[VALUESAVE]\r\n");
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::NamedFile, tmp / "mine.ini")),
              ExtractionSettings::Defaults());
}

#ifndef _WIN32  // FIFOs, devices and links are POSIX matters
// The usual file gives the defaults only when there is none; one that is there but cannot
// be read stops the batch.
TEST_F(BatchSettingsTest, UsualFileThatCannotBeReadIsAnError) {
    HangGuard guard;
    struct Case {
        const char* what;
        // A plain function pointer works because the lambdas capture nothing; each builds one kind
        // of unreadable entry at the given path.
        void (*make)(const std::string& path);
        std::string reason;
    } cases[] = {
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "Is a directory"},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Not a regular file"},
        {"link to a device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "Not a regular file"},
        {"link loop", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); },
         "Too many levels of symbolic links"},
    };
    // Made once; each case removes its own entry at the end so the next one can create its kind at
    // the same path.
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(usualFile);
        try {
            LoadBatchSettings(From(SettingsSource::UsualFile));
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read settings file '" + usualFile + "': " + c.reason);
        }
        // remove deletes a directory, FIFO or link itself, never a link's target, so /dev/zero is
        // untouched.
        ASSERT_EQ(remove(usualFile.c_str()), 0);
    }
}

TEST_F(BatchSettingsTest, UsualFileWithoutTheSectionOrBehindADanglingLinkGivesTheDefaults) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    // A dangling link counts as no usual file, so the defaults come back rather than the error a
    // named dangling link gives.
    ASSERT_EQ(symlink("not-yet.ini", usualFile.c_str()), 0);
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), ExtractionSettings::Defaults());
    // Once the target exists the link is followed, and a file holding only [Other] still gives the
    // defaults here, where a named file would be an error.
    WriteWholeFile(config + "/not-yet.ini", "[Other]\r\nEdit1_Text=x\r\n");
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), ExtractionSettings::Defaults());
}

#endif

TEST_F(BatchSettingsTest, IntegersComeBackAsTheDialogShowsThem) {
    struct Case {
        const char* line;
        const char* control;
        int32_t value;
    };
    // Bounded controls are held in their range after parsing, unbounded ones keep what was parsed.
    // '$' reads hexadecimal, and the 32-bit pattern is taken as signed, so $FFFFFFFF gives -1. An
    // empty value acts like no integer: SpinEdit8 stays 0, while SpinEdit2 is raised to its lower
    // bound 1.
    const Case cases[] = {
        {"SpinEdit1_Value=abc", "SpinEdit1", 1},          // no integer, bounded: raised to 1
        {"SpinEdit7_Value=abc", "SpinEdit7", 0},          // no integer, unbounded: 0
        {"SpinEdit1_Value=95", "SpinEdit1", 80},          // held within 1..80
        {"SpinEdit2_Value=0", "SpinEdit2", 1},
        {"SpinEdit4_Value=-3", "SpinEdit4", 1},
        {"SpinEdit7_Value=-5", "SpinEdit7", -5},          // unbounded keeps it
        {"SpinEdit3_Value=$10", "SpinEdit3", 16},         // hexadecimal
        {"SpinEdit11_Value=$FFFFFFFF", "SpinEdit11", -1}, // the number's 32 bits
        {"SpinEdit6_Value=  7  ", "SpinEdit6", 7},
        {"SpinEdit10_Value=007", "SpinEdit10", 7},
        {"SpinEdit12_Value=+4", "SpinEdit12", 4},
        {"SpinEdit5_Value=1.5", "SpinEdit5", 1},
        {"SpinEdit9_Value=99999999999", "SpinEdit9", 0},  // beyond 32 bits: no integer
        {"SpinEdit8_Value=", "SpinEdit8", 0},
        {"SpinEdit2_Value=", "SpinEdit2", 1},
    };
    const std::string path = tmp / "one.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The same file is rewritten with only this line, so no value from an earlier case can
        // carry over.
        WriteWholeFile(path, std::string("[ValueSave]\r\n") + c.line + "\r\n");
        const ExtractionSettings s = LoadBatchSettings(From(SettingsSource::NamedFile, path));
        const SettingsField* field = FindSettingsField(c.control);
        // ASSERT_NE leaves the test on a null result, so the dereferences below never see null.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(IntegerOf(s, *field), c.value);

        // Every other value keeps its default.
        ExtractionSettings expected = ExtractionSettings::Defaults();
        // IntegerOf returns a reference, so writing through it builds settings that differ from
        // the defaults in this one field only.
        IntegerOf(expected, *field) = c.value;
        EXPECT_EQ(s, expected);
    }
}

}  // namespace
}  // namespace xkt::cli
