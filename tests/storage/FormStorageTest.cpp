/*
 * Tests for FormStorage, which fills a dialog's controls and window placement from the [ValueSave]
 * section of an INI file and writes them back. Each test drives a RecordingForm: the test sets its
 * control texts, placement, frame and failure switches, then reads back its texts, its window
 * state and its list of calls. The order the tests rely on is RestoreSettings first, then
 * SaveSettings or SaveAtEnd. A save before any successful restore does nothing. The restored() and
 * saved() flags record which of these steps last succeeded.
 */
#include "FormStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "IniFileOnDisk.h"
#include "RecordingForm.h"
#include "TempDir.h"

namespace xkt {
namespace {

using test::ReadWholeFile;
using test::RecordingForm;
using test::TempDir;
using test::WriteWholeFile;

// What the program writes for the defaults, after a first showing of a dialog at 10,20
// (400 x 300) with a 3 x 4 frame.
const std::string kDefaultFile =
    "[ValueSave]\r\n"
    "Flags=0\r\n"
    "ShowCmd=1\r\n"
    "MinMaxPos=-1,-1,-3,-4\r\n"
    "NormPos=10,20,410,320\r\n"
    "Visible=0\r\n"
    "Edit1_Text=CALL - REGISTER\r\n"
    "Edit2_Text=/\r\n"
    "Edit3_Text=REGISTR.TXT\r\n"
    "Edit4_Text=UE-\r\n"
    "Edit5_Text=UE_RAM.NVR\r\n"
    "Edit6_Text=END\r\n"
    "Edit7_Text=SYS\r\n"
    "Edit8_Text=UE_RAM.TXT\r\n"
    "Edit9_Text=/\r\n"
    "SpinEdit1_Value=21\r\n"
    "SpinEdit10_Value=1\r\n"
    "SpinEdit11_Value=1\r\n"
    "SpinEdit12_Value=3\r\n"
    "SpinEdit2_Value=15\r\n"
    "SpinEdit3_Value=1\r\n"
    "SpinEdit4_Value=3\r\n"
    "SpinEdit5_Value=18\r\n"
    "SpinEdit6_Value=3\r\n"
    "SpinEdit7_Value=4\r\n"
    "SpinEdit8_Value=1\r\n"
    "SpinEdit9_Value=4\r\n";

class FormStorageTest : public ::testing::Test {
protected:
    // The dialog's showing: restore, then the window is on the screen.
    void Show(FormStorage& storage, RecordingForm& form) {
        // Restores first and only then marks the window as on the screen with show command 1, as a
        // real showing would. Tests that check Visible, ShowCmd or the final placement depend on
        // this order.
        storage.RestoreSettings();
        form.visible = true;
        form.placement.showCmd = 1;
    }
    // The value of `key` in the file as written.
    std::string Stored(const std::string& key) {
        // The "<missing>" default lets a check tell a key that is absent from one that was written
        // with an empty value.
        return LoadIniDocument(path_).ReadString("ValueSave", key, "<missing>");
    }

    // Members are built in the order declared: path_ needs dir_, and storage_ needs both form_ and
    // path_. Reordering these fields would hand FormStorage unbuilt objects.
    TempDir dir_;
    std::string path_ = dir_ / "XKTCut.ini";
    RecordingForm form_;
    FormStorage storage_{form_, path_};
};

// The 26 keys are 5 window keys, 9 Edit keys and 12 SpinEdit keys, with the SpinEdits in string
// order (1, 10, 11, 12, 2, ...). NormPos 10,20,410,320 is the 400 x 300 window at 10,20. MinMaxPos
// ends in -3,-4, the negated 3 x 4 frame. Visible is 0 because the save is a closing.
TEST_F(FormStorageTest, FirstSaveWritesThe26KeysInOrder) {
    Show(storage_, form_);
    storage_.SaveSettings(false);
    EXPECT_EQ(ReadWholeFile(path_), kDefaultFile);
    EXPECT_TRUE(storage_.restored());
    EXPECT_TRUE(storage_.saved());
}

// Comparing the whole text map checks that every control survives a save and a restore unchanged.
// This includes bytes above 127, an empty Edit2, and both ends of the 32-bit integer range.
TEST_F(FormStorageTest, ValuesComeBack) {
    Show(storage_, form_);
    form_.texts["Edit1"] = "Za\x9A\xED  mezera";  // Windows-1250 letters
    form_.texts["Edit2"] = "";
    form_.texts["SpinEdit7"] = "-2147483648";
    form_.texts["SpinEdit12"] = "2147483647";
    form_.texts["SpinEdit5"] = "80";
    storage_.SaveSettings(false);

    RecordingForm other;
    FormStorage reader(other, path_);
    reader.RestoreSettings();
    EXPECT_EQ(other.texts, form_.texts);
}

// Each case writes a one-line file and restores it into a fresh form. Worked examples: "$10" is
// hex, giving 16. "$fFfFfFfF" is -1 and is raised to SpinEdit3's lowest value, 1. "95" is lowered
// to SpinEdit1's top, 80. "2147483648" overflows and gives 0. Quotes are removed only as a
// matching pair at both ends after trimming, and then only one pair. Keys match regardless of
// case, and blanks around '=' are ignored.
TEST_F(FormStorageTest, StoredValuesAreReadByTheDialogsRules) {
    const std::string longText(1100, 'L');
    struct Case {
        const char* line;  // in [ValueSave]
        const char* control;
        std::string expected;  // the control's text afterwards
    } cases[] = {
        {"SpinEdit1_Value=007", "SpinEdit1", "7"},
        {"SpinEdit3_Value=$10", "SpinEdit3", "16"},
        {"SpinEdit3_Value=$fFfFfFfF", "SpinEdit3", "1"},  // -1, raised into range
        {"SpinEdit9_Value=$FFFFFFFF", "SpinEdit9", "-1"},
        {"SpinEdit1_Value=abc", "SpinEdit1", "1"},
        {"SpinEdit7_Value=abc", "SpinEdit7", "0"},
        {"SpinEdit1_Value=95", "SpinEdit1", "80"},
        {"SpinEdit2_Value=0", "SpinEdit2", "1"},
        {"SpinEdit7_Value=-5", "SpinEdit7", "-5"},
        {"SpinEdit8_Value=", "SpinEdit8", "0"},
        {"SpinEdit2_Value=", "SpinEdit2", "1"},
        {"SpinEdit10_Value=  +12  ", "SpinEdit10", "12"},
        {"SpinEdit11_Value=2147483648", "SpinEdit11", "0"},
        {"SpinEdit11_Value=-2147483648", "SpinEdit11", "-2147483648"},
        {"SpinEdit12_Value=0x10", "SpinEdit12", "0"},  // C's hex form is for Flags and ShowCmd only
        {"SpinEdit4_Value=\"5\"", "SpinEdit4", "5"},
        {"Edit1_Text=\"  quoted \"", "Edit1", "quoted"},
        {"Edit1_Text='single'", "Edit1", "single"},
        {"Edit1_Text=\"unlike'", "Edit1", "\"unlike'"},
        {"Edit1_Text=\"\"x\"\"", "Edit1", "\"x\""},
        {"Edit2_Text=", "Edit2", ""},
        {"Edit6_Text=a=b", "Edit6", "a=b"},
        {"Edit4_Text=\t tab \x01\x1F", "Edit4", "tab"},
        {"Edit7_Text=nbsp\xA0", "Edit7", "nbsp\xA0"},  // above 32 when read unsigned
        {"edit3_text=lower", "Edit3", "lower"},
        {"EDIT9_TEXT = upper ", "Edit9", "upper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The section name is written in mixed case, so every case also checks that section names
        // match regardless of case.
        WriteWholeFile(path_, std::string("[valueSAVE]\r\n") + c.line + "\r\n");
        RecordingForm form;
        FormStorage storage(form, path_);
        storage.RestoreSettings();
        EXPECT_EQ(form.texts.at(c.control), c.expected);
    }

    SCOPED_TRACE("long text");
    WriteWholeFile(path_, "[ValueSave]\r\nEdit1_Text=" + longText + "\r\n");
    storage_.RestoreSettings();
    // A stored text longer than 1023 characters reaches the control cut to its first 1023.
    EXPECT_EQ(form_.texts.at("Edit1"), longText.substr(0, 1023));
}

// Keys missing from the file leave each control's present value, but that value is still trimmed
// and ranged. The typed "95" in SpinEdit1 becomes 80, and "  typed \t" becomes "typed".
TEST_F(FormStorageTest, MissingKeysKeepThePresentValuesTrimmed) {
    WriteWholeFile(path_, "[ValueSave]\r\nEdit2_Text=stored\r\n");
    form_.texts["Edit1"] = "  typed \t";
    form_.texts["SpinEdit1"] = "95";  // typed, never ranged
    const auto before = form_.texts;
    storage_.RestoreSettings();
    for (const auto& [control, text] : before) {
        SCOPED_TRACE(control);
        if (control == "Edit1") EXPECT_EQ(form_.texts[control], "typed");
        else if (control == "Edit2") EXPECT_EQ(form_.texts[control], "stored");
        else if (control == "SpinEdit1") EXPECT_EQ(form_.texts[control], "80");
        else EXPECT_EQ(form_.texts[control], text);
    }
}

TEST_F(FormStorageTest, ValuesAreReadAndWrittenInTheStoredOrder) {
    const std::vector<std::string> order = {
        "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9",
        "SpinEdit1", "SpinEdit10", "SpinEdit11", "SpinEdit12", "SpinEdit2", "SpinEdit3",
        "SpinEdit4", "SpinEdit5", "SpinEdit6", "SpinEdit7", "SpinEdit8", "SpinEdit9"};
    // The control named by each SetText or SetValue call.
    auto setters = [this] {
        // Takes the second word of each "SetText <control> ..." or "SetValue <control> ..." call.
        // With no later blank, find returns npos, so substr keeps the rest of the line.
        std::vector<std::string> controls;
        for (const std::string& c : form_.calls) {
            if (c.rfind("SetText ", 0) != 0 && c.rfind("SetValue ", 0) != 0) continue;
            const std::size_t from = c.find(' ') + 1;
            controls.push_back(c.substr(from, c.find(' ', from) - from));
        }
        return controls;
    };
    // Reading follows the stored string order, so SpinEdit10 to SpinEdit12 come before SpinEdit2.
    storage_.RestoreSettings();
    EXPECT_EQ(setters(), order);

    storage_.SaveSettings(false);
    std::vector<std::string> written;
    std::istringstream file(ReadWholeFile(path_));
    for (std::string line; std::getline(file, line);) {
        // Control keys are written as Name_Text or Name_Value. The section header and the window
        // keys (Flags, ShowCmd, MinMaxPos, NormPos, Visible) have no '_' and are skipped.
        const std::size_t underscore = line.find('_');
        if (underscore != std::string::npos) written.push_back(line.substr(0, underscore));
    }
    EXPECT_EQ(written, order);
}

// The file mixes line ends, key case, padding, a comment line, another section holding an
// Edit1_Text, and a final line with no line end. The save must keep all of these. It may only
// rewrite the values of keys it owns, in place.
TEST_F(FormStorageTest, SaveRewritesKeysInTheProgramsFormAndKeepsTheRest) {
    WriteWholeFile(path_,
                   "; written by hand\r\n"
                   "[Other]\r\n"
                   "Edit1_Text=not ours\r\n"
                   "\r\n"
                   "[valuesave]\n"
                   "spinedit1_value = 007\n"
                   "Unknown=kept\r\n"
                   "EDIT2_TEXT=  padded  \r\n"
                   "Visible=1\r\n"
                   "\r\n"
                   "[Last]\r\n"
                   "x=1");
    Show(storage_, form_);
    storage_.SaveSettings(false);
    // Existing keys keep their spelling and line end, with values normalised: 007 becomes 7, and
    // the padding is trimmed. Missing keys are appended in the program's form after the section's
    // last key, before the blank line that precedes [Last]. The Edit1_Text in [Other] is neither
    // changed nor counted as present.
    EXPECT_EQ(ReadWholeFile(path_),
              "; written by hand\r\n"
              "[Other]\r\n"
              "Edit1_Text=not ours\r\n"
              "\r\n"
              "[valuesave]\n"
              "spinedit1_value=7\n"
              "Unknown=kept\r\n"
              "EDIT2_TEXT=padded\r\n"
              "Visible=0\r\n"
              "Flags=0\r\n"
              "ShowCmd=1\r\n"
              "MinMaxPos=-1,-1,-3,-4\r\n"
              "NormPos=10,20,410,320\r\n"
              "Edit1_Text=CALL - REGISTER\r\n"
              "Edit3_Text=REGISTR.TXT\r\n"
              "Edit4_Text=UE-\r\n"
              "Edit5_Text=UE_RAM.NVR\r\n"
              "Edit6_Text=END\r\n"
              "Edit7_Text=SYS\r\n"
              "Edit8_Text=UE_RAM.TXT\r\n"
              "Edit9_Text=/\r\n"
              "SpinEdit10_Value=1\r\n"
              "SpinEdit11_Value=1\r\n"
              "SpinEdit12_Value=3\r\n"
              "SpinEdit2_Value=15\r\n"
              "SpinEdit3_Value=1\r\n"
              "SpinEdit4_Value=3\r\n"
              "SpinEdit5_Value=18\r\n"
              "SpinEdit6_Value=3\r\n"
              "SpinEdit7_Value=4\r\n"
              "SpinEdit8_Value=1\r\n"
              "SpinEdit9_Value=4\r\n"
              "\r\n"
              "[Last]\r\n"
              "x=1");
}

// Saving writes what the controls hold now, not what was restored. Texts are trimmed. Spin texts
// are parsed but not ranged: "95" stays 95, "$ff" becomes 255, "-007" becomes -7. Unparsable ones
// are stored as the numbers shown.
TEST_F(FormStorageTest, SaveWritesTheControlsAsTheyStand) {
    Show(storage_, form_);
    struct Case {
        const char* control;
        std::string text;  // in the control
        const char* key;
        std::string stored;
    } cases[] = {
        {"Edit1", " trailing blank ", "Edit1_Text", "trailing blank"},
        {"Edit2", "", "Edit2_Text", ""},
        {"Edit4", "\t\x01x\x7F\x1F ", "Edit4_Text", "x\x7F"},
        {"Edit6", "\xA0\xE8\xA0", "Edit6_Text", "\xA0\xE8\xA0"},
        {"SpinEdit1", "95", "SpinEdit1_Value", "95"},  // the range is not applied on writing
        {"SpinEdit2", "", "SpinEdit2_Value", "1"},
        {"SpinEdit7", "x", "SpinEdit7_Value", "0"},
        {"SpinEdit8", "-007", "SpinEdit8_Value", "-7"},
        {"SpinEdit9", "$ff", "SpinEdit9_Value", "255"},
    };
    for (const Case& c : cases) form_.texts[c.control] = c.text;
    storage_.SaveSettings(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(Stored(c.key), c.stored);
    }
    // An empty text is still written, as "Edit2_Text=" with nothing after it, rather than being
    // dropped.
    EXPECT_NE(ReadWholeFile(path_).find("\r\nEdit2_Text=\r\n"), std::string::npos);
}

// The argument of SaveSettings decides Visible, so successive saves can flip it between 0 and 1.
TEST_F(FormStorageTest, VisibleTellsAClosingFromTheProgramsEnd) {
    Show(storage_, form_);
    storage_.SaveSettings(false);
    EXPECT_EQ(Stored("Visible"), "0");
    storage_.SaveSettings(true);
    EXPECT_EQ(Stored("Visible"), "1");
    storage_.SaveSettings(false);
    EXPECT_EQ(Stored("Visible"), "0");
}

// The file lies in a folder that does not exist. The check that the folder is never made shows
// that the saves before any restore touch neither the disk nor the form.
TEST_F(FormStorageTest, NothingHappensBeforeTheFirstRestore) {
    const std::string missingFolder = dir_ / "sub/XKTCut.ini";
    RecordingForm form;
    FormStorage storage(form, missingFolder);
    storage.SaveSettings(false);
    storage.SaveSettings(true);
    storage.SaveAtEnd();
    EXPECT_TRUE(form.calls.empty());
    EXPECT_FALSE(test::PathExists(dir_ / "sub"));
    EXPECT_FALSE(storage.restored());
    EXPECT_FALSE(storage.saved());
}

// The modification time is set far back first. An untouched time then proves that no save rewrote
// the file, even with the same bytes.
TEST_F(FormStorageTest, NeverShownLeavesAnExistingFileAndItsDateAlone) {
    const std::string bytes = "[ValueSave]\r\nEdit1_Text=kept\r\n";
    WriteWholeFile(path_, bytes);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
    storage_.SaveSettings(false);
    storage_.SaveSettings(true);
    storage_.SaveAtEnd();
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(ReadWholeFile(path_), bytes);
}

// SaveAtEnd writes only when a restore happened after the last save. Each case uses its own folder
// so no file carries over between cases.
TEST_F(FormStorageTest, EndOfProgramSavesOnlyWhatWasRestoredAndNotSaved) {
    struct Case {
        const char* what;
        std::vector<const char*> steps;  // "restore", "save"
        bool writes;
    } cases[] = {
        {"never shown", {}, false},
        {"shown, not closed", {"restore"}, true},
        {"shown and closed", {"restore", "save"}, false},
        {"shown again", {"restore", "save", "restore"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const std::string path = folder / "XKTCut.ini";
        RecordingForm form;
        FormStorage storage(form, path);
        for (const std::string step : c.steps) {
            if (step == "restore") storage.RestoreSettings();
            else storage.SaveSettings(false);
        }
        // Overwriting a file left by an earlier save with "marker" lets the check below tell a
        // write by SaveAtEnd from a file written by the steps.
        if (test::PathExists(path)) WriteWholeFile(path, "marker");
        storage.SaveAtEnd();
        const bool written = test::PathExists(path) && ReadWholeFile(path) != "marker";
        EXPECT_EQ(written, c.writes);
        if (c.writes) {
            EXPECT_EQ(LoadIniDocument(path).ReadString("ValueSave", "Visible", ""), "1");
            EXPECT_TRUE(storage.saved());
        }
    }
}

TEST_F(FormStorageTest, RestoreClearsSaved) {
    storage_.RestoreSettings();
    storage_.SaveSettings(false);
    ASSERT_TRUE(storage_.saved());
    storage_.RestoreSettings();
    EXPECT_FALSE(storage_.saved());
    EXPECT_TRUE(storage_.restored());
}

// A read-only file can still be restored. Both kinds of save then throw a message that names only
// the file name. Neither the file, the edited control nor saved() changes, and a later restore
// reads the file again.
TEST_F(FormStorageTest, ReadOnlyFileGivesTheMessageAndKeepsSavedClear) {
    WriteWholeFile(path_, "[ValueSave]\r\nEdit1_Text=in the file\r\n");
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    Show(storage_, form_);
    EXPECT_EQ(form_.texts["Edit1"], "in the file");
    form_.texts["Edit1"] = "edited";

    for (const char* when : {"closing", "program end"}) {
        SCOPED_TRACE(when);
        try {
            if (std::string(when) == "closing") storage_.SaveSettings(false);
            else storage_.SaveAtEnd();
            ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), "Unable to write to XKTCut.ini");
        }
        EXPECT_FALSE(storage_.saved());
        EXPECT_EQ(form_.texts["Edit1"], "edited");
        EXPECT_EQ(ReadWholeFile(path_), "[ValueSave]\r\nEdit1_Text=in the file\r\n");
    }

    storage_.RestoreSettings();
    EXPECT_EQ(form_.texts["Edit1"], "in the file");
}

TEST_F(FormStorageTest, UnreadableFileIsReportedAndNotReplaced) {
    // Root ignores file permissions, so with root the write-only file below would be readable and
    // the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteWholeFile(path_, "[Other]\r\nkept=1\r\n");
    ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
    try {
        storage_.RestoreSettings();
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to read " + path_ + ": Permission denied");
    }
    // Because the failed restore leaves restored() false, the following save must write nothing,
    // and the unreadable file keeps its bytes.
    EXPECT_FALSE(storage_.restored());
    storage_.SaveSettings(false);  // nothing was restored, so nothing is saved
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(path_), "[Other]\r\nkept=1\r\n");
}

// Ends the test program when a call hangs, instead of leaving the suite waiting forever.
class HangGuard {
public:
    // alarm(20) delivers SIGALRM after 20 seconds, whose default action ends the process. The
    // destructor cancels it when the test finishes in time.
    HangGuard() { alarm(20); }
    ~HangGuard() { alarm(0); }
};

// A device, FIFO or folder in the file's place: the restore says so at once and ends like a
// failed placement (nothing restored), so the dialog never writes over what it could not read.
TEST_F(FormStorageTest, PlaceThatIsNoFileIsReportedWithoutWaiting) {
    // Opening a FIFO for reading with no writer blocks, and /dev/zero never ends. A restore that
    // opened either like a file would hang, which the guard turns into a failure.
    HangGuard guard;
    const std::string fifo = dir_ / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir_ / "zero.ini").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ / "folder.ini").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, "Unable to read " + fifo + ": Not a regular file"},
        {dir_ / "zero.ini", "Unable to read " + dir_ / "zero.ini" + ": Not a regular file"},
        {dir_ / "folder.ini", "Unable to read " + dir_ / "folder.ini" + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingForm form;
        FormStorage storage(form, c.path);
        try {
            storage.RestoreSettings();
            ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(storage.restored());
        // A failed read must also apply nothing: no text set and no placement.
        EXPECT_FALSE(form.Called("SetText"));
        EXPECT_TRUE(form.PlacementsSet().empty());
        storage.SaveAtEnd();
        EXPECT_FALSE(form.Called("Placement"));
    }
    struct stat st {};
    // After SaveAtEnd the FIFO is still a FIFO, so the failed restore kept the end-of-program save
    // from replacing it with a file.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The place of the file turns into something else between the showing and the closing.
TEST_F(FormStorageTest, UnwritablePlacesGiveTheMessage) {
    // Opening a FIFO for writing with no reader blocks as well, so the guard covers the second
    // case here.
    HangGuard guard;
    WriteWholeFile(dir_ / "plain", "x");
    struct Case {
        std::string path;
        void (*make)(const std::string& path);
    } cases[] = {
        {dir_ / "folder.ini", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
        {dir_ / "fifo.ini", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {dir_ / "plain/XKTCut.ini", [](const std::string&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingForm form;
        FormStorage storage(form, c.path);
        storage.RestoreSettings();  // nothing there yet: the defaults
        c.make(c.path);
        try {
            storage.SaveSettings(false);
            ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), "Unable to write to XKTCut.ini");
        }
        EXPECT_FALSE(storage.saved());
    }
}

// The save creates both missing folders. The stored SpinEdit1 value, 21, is its default.
TEST_F(FormStorageTest, SaveCreatesTheFolder) {
    const std::string path = dir_ / "config/deeper/XKTCut.ini";
    RecordingForm form;
    FormStorage storage(form, path);
    storage.RestoreSettings();
    storage.SaveSettings(false);
    EXPECT_TRUE(storage.saved());
    EXPECT_EQ(LoadIniDocument(path).ReadString("ValueSave", "SpinEdit1_Value", ""), "21");
}

TEST_F(FormStorageTest, AFailingValueSkipsOnlyThatValue) {
    WriteWholeFile(path_, "[ValueSave]\r\nEdit1_Text=a\r\nEdit2_Text=b\r\nEdit3_Text=c\r\n");
    // Only Edit2 fails to take its value. It keeps its default "/" while Edit1 and Edit3 still get
    // theirs.
    form_.failingControl = "Edit2";
    storage_.RestoreSettings();
    EXPECT_EQ(form_.texts["Edit1"], "a");
    EXPECT_EQ(form_.texts["Edit2"], "/");
    EXPECT_EQ(form_.texts["Edit3"], "c");
    EXPECT_TRUE(storage_.restored());
    EXPECT_EQ(form_.PlacementsSet().size(), 1u);  // the final maximized position still set
}

TEST_F(FormStorageTest, AFailingPlacementEndsTheRestore) {
    WriteWholeFile(path_, "[ValueSave]\r\nNormPos=1,2,3,4\r\nEdit1_Text=a\r\n");
    form_.failingPlacement = true;
    // The placement is applied before any control text, so the failure leaves every text at its
    // default and restored() false. The save that follows makes no form call at all.
    EXPECT_THROW(storage_.RestoreSettings(), std::runtime_error);
    EXPECT_FALSE(storage_.restored());
    EXPECT_EQ(form_.texts["Edit1"], "CALL - REGISTER");
    EXPECT_FALSE(form_.Called("SetText"));

    form_.calls.clear();
    storage_.SaveSettings(false);
    EXPECT_TRUE(form_.calls.empty());

    // Once restored, a later failure leaves restored set.
    form_.failingPlacement = false;
    storage_.RestoreSettings();
    storage_.SaveSettings(false);
    form_.failingPlacement = true;
    // A later failed restore keeps restored() from the earlier success but clears saved().
    EXPECT_THROW(storage_.RestoreSettings(), std::runtime_error);
    EXPECT_TRUE(storage_.restored());
    EXPECT_FALSE(storage_.saved());
}

TEST_F(FormStorageTest, SaveWritesThePlacement) {
    storage_.RestoreSettings();
    // The fields are, in order, flags, show command, minimized position, maximized position and
    // normal rectangle, as the stored keys below show.
    form_.placement = {2, 3, {-1, -2}, {-4, -4}, {-10, 20, 390, 2147483647}};
    storage_.SaveSettings(false);
    EXPECT_EQ(Stored("Flags"), "2");
    EXPECT_EQ(Stored("ShowCmd"), "3");
    EXPECT_EQ(Stored("MinMaxPos"), "-1,-2,-4,-4");
    EXPECT_EQ(Stored("NormPos"), "-10,20,390,2147483647");
}

// Each placement is shown as "flags showCmd min x,y max x,y norm l,t,r,b". Only the left and top
// of NormPos are used, and the size of the present frame is kept. For example, 100,200 with 400 x
// 300 gives 500,500. In NormPos a missing or bad word keeps the present value, while in MinMaxPos
// it becomes 0. A right edge of 2147483600 + 400 would overflow an int, so nothing is applied.
TEST_F(FormStorageTest, StoredPlacementIsApplied) {
    // The present placement: flags 8, min 7,7, max 9,9, the frame at 10,20 sized 400 x 300.
    struct Case {
        const char* what;
        std::string lines;
        const char* applied;  // the placement set before the final one, or "" for none
    } cases[] = {
        {"no placement keys", "Flags=5\r\n", ""},
        {"normal position, size kept", "NormPos=100,200,9999,9999\r\n",
         "8 0 min 7,7 max 9,9 norm 100,200,500,500"},
        {"flags and both positions", "Flags=1\r\nMinMaxPos=1,2,3,4\r\nNormPos=5,6,7,8\r\n",
         "1 0 min 1,2 max 3,4 norm 5,6,405,306"},
        {"hex flags", "Flags=0x10\r\nNormPos=0,0\r\n", "16 0 min 7,7 max 9,9 norm 0,0,400,300"},
        {"upper-case hex flags", "Flags=0X1f\r\nNormPos=0,0\r\n", "31 0 min 7,7 max 9,9 norm 0,0,400,300"},
        {"dollar flags", "Flags=$2\r\nNormPos=0,0\r\n", "2 0 min 7,7 max 9,9 norm 0,0,400,300"},
        {"bare 0x is no integer", "Flags=0x\r\nNormPos=0,0\r\n", "8 0 min 7,7 max 9,9 norm 0,0,400,300"},
        {"flags no integer", "Flags=abc\r\nNormPos=0,0\r\n", "8 0 min 7,7 max 9,9 norm 0,0,400,300"},
        {"words at blanks and comma runs", "MinMaxPos= 1 ,, 2  ,3\r\n",
         "8 0 min 1,2 max 3,0 norm 10,20,410,320"},
        {"bad min/max words give 0", "MinMaxPos=x,2,$A,y\r\n",
         "8 0 min 0,2 max 10,0 norm 10,20,410,320"},
        {"missing position words give the present ones", "NormPos=50\r\n",
         "8 0 min 7,7 max 9,9 norm 50,20,450,320"},
        {"bad position words give the present ones", "NormPos=a,-30,b\r\n",
         "8 0 min 7,7 max 9,9 norm 10,-30,410,270"},
        {"blank value counts as empty", "NormPos=   \r\nMinMaxPos=\r\n", ""},
        {"separators only", "NormPos=,,\r\n", "8 0 min 7,7 max 9,9 norm 10,20,410,320"},
        {"right that wraps is not applied", "NormPos=2147483600,0\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path_, "[ValueSave]\r\n" + c.lines);
        RecordingForm form;
        // Starts each case from the same placement, using the frame the form holds, so an applied
        // placement differs only in what the stored keys changed.
        form.placement = {8, 1, {7, 7}, {9, 9}, form.frame};
        FormStorage storage(form, path_);
        storage.RestoreSettings();
        std::vector<std::string> set = form.PlacementsSet();
        ASSERT_FALSE(set.empty());
        // Every restore ends by setting one more placement, the final maximized position. Dropping
        // it leaves only the placement taken from the file.
        set.pop_back();  // the final maximized position
        if (*c.applied) EXPECT_EQ(set, std::vector<std::string>{c.applied});
        else EXPECT_TRUE(set.empty());
    }
}

TEST_F(FormStorageTest, ZeroWidthFrameIsNotPlaced) {
    WriteWholeFile(path_, "[ValueSave]\r\nNormPos=1,2,3,4\r\n");
    // The left and right are both 10, so the frame has zero width. Only the final placement is
    // set, and NormPos is not applied.
    form_.frame = {10, 20, 10, 320};
    storage_.RestoreSettings();
    EXPECT_EQ(form_.PlacementsSet().size(), 1u);
}

// The form starts minimized, so the empty case shows that a missing ShowCmd gives Normal. Values 2
// and 6 give Minimized, 3 gives Maximized (also written as 0x3), and every other value, or a
// non-number, gives Normal.
TEST_F(FormStorageTest, ShowCmdGivesTheWindowState) {
    struct Case {
        const char* line;
        WindowState state;
    } cases[] = {
        {"", WindowState::Normal},
        {"ShowCmd=0", WindowState::Normal},
        {"ShowCmd=1", WindowState::Normal},
        {"ShowCmd=2", WindowState::Minimized},
        {"ShowCmd=3", WindowState::Maximized},
        {"ShowCmd=4", WindowState::Normal},
        {"ShowCmd=5", WindowState::Normal},
        {"ShowCmd=6", WindowState::Minimized},
        {"ShowCmd=7", WindowState::Normal},
        {"ShowCmd=9", WindowState::Normal},
        {"ShowCmd=10", WindowState::Normal},
        {"ShowCmd=-3", WindowState::Normal},
        {"ShowCmd=0x3", WindowState::Maximized},
        {"ShowCmd=$2", WindowState::Minimized},
        {"ShowCmd=max", WindowState::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteWholeFile(path_, std::string("[ValueSave]\r\n") + c.line + "\r\n");
        RecordingForm form;
        form.state = WindowState::Minimized;
        FormStorage storage(form, path_);
        storage.RestoreSettings();
        EXPECT_EQ(form.state, c.state);
    }
}

TEST_F(FormStorageTest, MaximizedPositionHidesTheFrame) {
    WriteWholeFile(path_, "[ValueSave]\r\nMinMaxPos=1,2,3,4\r\nNormPos=5,6,7,8\r\n");
    form_.dialogFrame = {3, 4};
    storage_.RestoreSettings();
    // The stored maximized position 3,4 is replaced by the negated dialog frame, -3,-4. The show
    // command is 0 because the window is not yet on the screen.
    EXPECT_EQ(form_.PlacementsSet().back(), "0 0 min 1,2 max -3,-4 norm 5,6,405,306");

    // Already on the screen: the show command stays.
    WriteWholeFile(path_, "[ValueSave]\r\n");
    form_.visible = true;
    form_.placement.showCmd = 1;
    // The file now has no placement keys, so the previous placement stands, and the visible window
    // keeps show command 1.
    storage_.RestoreSettings();
    EXPECT_EQ(form_.PlacementsSet().back(), "0 1 min 1,2 max -3,-4 norm 5,6,405,306");

    storage_.SaveSettings(false);
    EXPECT_EQ(Stored("MinMaxPos"), "1,2,-3,-4");
    EXPECT_EQ(Stored("NormPos"), "5,6,405,306");
}

// Bytes with an unsigned value of 32 or less, including NUL, are removed at both ends only. 0x7F
// and bytes from 0x80 up stay, and so do blanks inside the text.
TEST(TrimControlChars, RemovesCodes32AndBelowAtBothEnds) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" a b ", "a b"},
        {std::string("\0x\0", 3), "x"},
        {"\x1F\x20x\x7F", "x\x7F"},
        {"\x80\x81", "\x80\x81"},
        {"\xFF x \xFF", "\xFF x \xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TrimControlChars(c.in), c.out);
    }
}

}  // namespace
}  // namespace xkt
