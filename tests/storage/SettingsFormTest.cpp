/*
 * Checks ExtractionSettingsForm, which holds the dialog's values in an ExtractionSettings.
 * SetValue brings bounded spin edits into their range, Value returns the stored integer, texts are
 * kept as given, and placement and window state are only held. LoadSettingsLikeDialog starts from
 * the defaults and takes what the file holds, either from a parsed document or from a path. With a
 * path, a missing file gives the defaults and a folder throws EIniFileException.
 */
#include "SettingsForm.h"

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"


namespace xkt {
namespace {

// Dereferenced without a check: every control named here must be one FindSettingsField knows.
const SettingsField& Field(const char* control) { return *FindSettingsField(control); }

TEST(ExtractionSettingsForm, FollowsTheSpinEditRules) {
    struct Case {
        const char* control;
        int32_t set;
        int32_t expected;
    } cases[] = {
        {"SpinEdit1", 95, 80},         {"SpinEdit2", 0, 1},
        {"SpinEdit5", -7, 1},          {"SpinEdit6", 42, 42},
        {"SpinEdit7", -5, -5},         {"SpinEdit10", 0, 0},
        {"SpinEdit12", INT32_MIN, INT32_MIN}, {"SpinEdit9", INT32_MAX, INT32_MAX},
    };
    // SpinEdit1, SpinEdit2 and SpinEdit5 are brought into their ranges (95 becomes 80, while 0 and
    // -7 become 1); the others keep any int32, extremes included. Each value must also reach the
    // settings the form holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ExtractionSettingsForm form;
        form.SetValue(Field(c.control), c.set);
        EXPECT_EQ(form.Value(Field(c.control)), c.expected);
        EXPECT_EQ(IntegerOf(form.settings(), Field(c.control)), c.expected);
    }
}

TEST(ExtractionSettingsForm, ValueIsTheStoredIntegerAndTextsAreKeptAsGiven) {
    ExtractionSettings s = ExtractionSettings::Defaults();
    s.registerListing.start.position = 95;  // out of range, but never set through the form
    ExtractionSettingsForm form(s);
    // The range is applied only by SetValue: a value given through the constructor comes back as
    // it is.
    EXPECT_EQ(form.Value(Field("SpinEdit1")), 95);
    EXPECT_EQ(form.Text(Field("Edit1")), "CALL - REGISTER");
    form.SetText(Field("Edit3"), " lower case ");
    EXPECT_EQ(form.settings().registerListing.outputFileName, " lower case ");
}

TEST(ExtractionSettingsForm, KeepsThePlacementInMemory) {
    ExtractionSettingsForm form;
    const WindowPlacement p{1, 3, {1, 2}, {3, 4}, {5, 6, 7, 8}};
    form.SetPlacement(p);
    form.SetWindowState(WindowState::Maximized);
    EXPECT_EQ(form.Placement(), p);
    EXPECT_EQ(form.FrameRect(), p.normalPosition);
    EXPECT_EQ(form.windowState(), WindowState::Maximized);
    EXPECT_FALSE(form.IsVisible());
}

TEST(LoadSettingsLikeDialog, DefaultsThenTheFile) {
    EXPECT_EQ(LoadSettingsLikeDialog(IniDocument()), ExtractionSettings::Defaults());

    const IniDocument file = IniDocument::Parse(
                         "[ValueSave]\r\n"
                         "NormPos=1,2,3,4\r\n"
                         "ShowCmd=3\r\n"
                         "Edit1_Text= START \r\n"
                         "edit5_text=dump.nvr\r\n"
                         "SpinEdit1_Value=95\r\n"
                         "SpinEdit7_Value=-5\r\n"
                         "SpinEdit12_Value=abc\r\n");
    // Compared with the defaults, the blanks round START are trimmed and the lower-case key is
    // found. 95 is brought to 80 and -5 kept, as SetValue would do, and "abc" gives 0. NormPos and
    // ShowCmd change nothing in these settings.
    ExtractionSettings expected = ExtractionSettings::Defaults();
    expected.registerListing.start.text = "START";
    expected.nvRamDump.outputFileName = "dump.nvr";
    expected.registerListing.start.position = 80;
    expected.registerListing.stop.position = -5;
    expected.nvRamDump.stop.length = 0;
    EXPECT_EQ(LoadSettingsLikeDialog(file), expected);
}

TEST(LoadSettingsLikeDialog, FromAPath) {
    test::TempDir dir;
    const std::string path = dir / "XKTCut.ini";
    EXPECT_EQ(LoadSettingsLikeDialog(path), ExtractionSettings::Defaults());
    // Loading a missing file gives the defaults and does not create it.
    EXPECT_FALSE(test::PathExists(path));
    test::WriteWholeFile(path, "[ValueSave]\r\nedit5_text=dump.nvr\r\n");
    EXPECT_EQ(LoadSettingsLikeDialog(path).nvRamDump.outputFileName, "dump.nvr");
    EXPECT_THROW(LoadSettingsLikeDialog(dir.path()), EIniFileException);  // a folder
}

}  // namespace
}  // namespace xkt
