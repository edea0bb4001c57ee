#include "BatchSettings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override {
        if (oldConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    static BatchOptions From(SettingsSource source, std::string file = {}) {
        BatchOptions o;
        o.settingsSource = source;
        o.settingsFile = std::move(file);
        o.inputs = {"x.xkt"};
        return o;
    }

    test::TempDir tmp;
    const std::string config = tmp / "config";
    const std::string usualFile = config + "/XKTCut.ini";

private:
    std::optional<std::string> oldConfig_;
};

TEST_F(BatchSettingsTest, UsualFileMissingGivesTheDefaultsAndCreatesNothing) {
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), ExtractionSettings::Defaults());
    EXPECT_FALSE(PathExists(config));
}

TEST_F(BatchSettingsTest, UsualFileIsReadAsTheDialogReadsItAndLeftAsItWas) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    WriteWholeFile(usualFile, test::HandWrittenSettingsFile());
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::UsualFile)), test::HandWrittenSettings());
    EXPECT_EQ(ReadWholeFile(usualFile), test::HandWrittenSettingsFile());
}

TEST_F(BatchSettingsTest, DefaultsIgnoreEveryFile) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    WriteWholeFile(usualFile, test::HandWrittenSettingsFile());
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::Defaults)), ExtractionSettings::Defaults());
}

TEST_F(BatchSettingsTest, NamedFileTakesThePlaceOfTheUsualOne) {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    WriteWholeFile(usualFile, "[ValueSave]\r\nEdit1_Text=usual\r\n");
    WriteWholeFile(tmp / "mine.ini", test::HandWrittenSettingsFile());
    EXPECT_EQ(LoadBatchSettings(From(SettingsSource::NamedFile, tmp / "mine.ini")),
              test::HandWrittenSettings());
    EXPECT_EQ(ReadWholeFile(tmp / "mine.ini"), test::HandWrittenSettingsFile());
}

TEST_F(BatchSettingsTest, NamedFileThatCannotBeReadIsAnError) {
    ASSERT_EQ(mkdir((tmp / "folder.ini").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {tmp / "missing.ini", "cannot read settings file '" + tmp / "missing.ini" + "': No such file or directory"},
        {tmp / "folder.ini", "cannot read settings file '" + tmp / "folder.ini" + "': Is a directory"},
        {"", "cannot read settings file '': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            LoadBatchSettings(From(SettingsSource::NamedFile, c.path));
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(BatchSettingsTest, IntegersComeBackAsTheDialogShowsThem) {
    struct Case {
        const char* line;
        const char* control;
        int32_t value;
    };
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
        WriteWholeFile(path, std::string("[ValueSave]\r\n") + c.line + "\r\n");
        const ExtractionSettings s = LoadBatchSettings(From(SettingsSource::NamedFile, path));
        const SettingsField* field = FindSettingsField(c.control);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(IntegerOf(s, *field), c.value);

        // Every other value keeps its default.
        ExtractionSettings expected = ExtractionSettings::Defaults();
        IntegerOf(expected, *field) = c.value;
        EXPECT_EQ(s, expected);
    }
}

}  // namespace
}  // namespace xkt::cli
