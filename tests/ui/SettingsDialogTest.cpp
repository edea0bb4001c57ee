// TForm2, the settings dialog: layout, keys, the spin edits and edits in place, and the
// settings file loaded at every showing and written at every closing.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ErrorBox.h"
#include "ExtractionSettings.h"
#include "SettingsFields.h"
#include "SpinEdit.h"
#include "TempDir.h"
#include "Unit2.h"

using xkt::test::PathExists;
using xkt::test::ReadWholeFile;
using xkt::test::WriteWholeFile;

namespace {

// Counts calls to the beep hook; init resets it, so each case sees only its own beeps.
int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// Each error reported to the hook is kept in order, as title and text; the third argument is
// ignored. init clears the list.
std::vector<std::pair<QString, QString>> g_errorBoxes;  // title, text
void RecordErrorBox(const QString& title, const QString& text, const QString&) { g_errorBoxes.emplace_back(title, text); }

using Entries = std::vector<std::pair<std::string, std::string>>;

// The "key=value" lines of a settings file, in order.
Entries ParseEntries(const std::string& bytes) {
    // Lines end at CR LF only, and a last line without one is taken whole. A line without '=',
    // such as the section header, is skipped.
    Entries entries;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find("\r\n", begin);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(begin, end - begin);
        const size_t eq = line.find('=');
        // Split at the first '=' with nothing trimmed, so "a=b=c" gives key a and value b=c.
        if (eq != std::string::npos) entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        // Steps past the CR LF. After the last line begin reaches or passes the size, and the loop
        // ends.
        begin = end + 2;
    }
    return entries;
}

std::string ValueOf(const Entries& entries, const std::string& key) {
    // When a key repeats, the first value wins.
    for (const auto& [k, v] : entries)
        if (k == key) return v;
    // A marker no stored value equals, so a missing key fails a comparison instead of matching an
    // empty value.
    return "<missing>";
}

// The key of a control's stored value, as the settings file names it.
std::string KeyOf(const xkt::SettingsField& field) {
    // A spin edit's value is stored as <control>_Value and an edit's text as <control>_Text, e.g.
    // SpinEdit1_Value.
    return std::string(field.control) + (field.isInteger() ? "_Value" : "_Text");
}

std::string StoredValueOf(const xkt::ExtractionSettings& s, const xkt::SettingsField& field) {
    return field.isInteger() ? std::to_string(xkt::IntegerOf(s, field)) : xkt::TextOf(s, field);
}

// A settings file with every value of `s`, as the program writes it.
std::string FileOf(const xkt::ExtractionSettings& s, const std::string& placement = "") {
    // The header, then the optional placement lines, then one line per field in SettingsFields
    // order, each ended by CR LF.
    std::string bytes = "[ValueSave]\r\n" + placement;
    for (const xkt::SettingsField& field : xkt::SettingsFields())
        bytes += KeyOf(field) + "=" + StoredValueOf(s, field) + "\r\n";
    return bytes;
}

QString Name(const QWidget* w) { return w ? w->objectName() : QStringLiteral("<none>"); }

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowAndControlsStandWhereTheLayoutPutsThem();
    void labelCaptionsFitTheirBoxes();
    void tabWalksTheFieldsInLayoutOrder();
    void buttonsShowTheirPictures();
    void neverShownLeavesTheFileAlone();
    void firstShowingWithoutFileShowsDefaultsAndClosingWritesEveryKey();
    void storedValuesComeBackThroughTheControls_data();
    void storedValuesComeBackThroughTheControls();
    void outOfRangeValueTypedThenOkClickedIsStoredRanged();
    void outOfRangeValueTypedThenAltKIsStoredAsTypedAndRangedAtNextShowing();
    void enterClosesFromTextFieldsOnly();
    void spaceOnAFocusedButtonPressesIt();
    void escapeDoesNotClose_data();
    void escapeDoesNotClose();
    void windowManagerCloseSaves();
    void resetRestoresTheDefaultsAndClosingWritesThem();
    void fileNameFieldsTurnLettersIntoCapitals_data();
    void fileNameFieldsTurnLettersIntoCapitals();
    void fileNameFieldsKeepTextSetByTheProgramAndCapitaliseWhatIsInserted();
    void pastingIntoAFileNameField_data();
    void pastingIntoAFileNameField();
    void textFieldsHaveNoLengthLimit();
    void charactersOutsideTheCodePageAreRefused();
    void settingsAreWhatTheControlsHold();
    void everyByteOfAStoredTextSurvives();
    void laterShowingsKeepPlaceAndFocusButRestartCentres();
    void storedPlacementAtALaterShowing_data();
    void storedPlacementAtALaterShowing();
    void readOnlyFileReportsOnCloseAndAgainAtEnd();
    void fileThatIsNoRegularFileIsReportedAndNeverWaitedFor_data();
    void fileThatIsNoRegularFileIsReportedAndNeverWaitedFor();
    void endOfProgramSaveOnlyWhenLoadedAndNotWritten();
    void execRunsTheShowingSteps();
    void applicationTitleFromProgramFileName_data();
    void applicationTitleFromProgramFileName();
    void errorBoxAlwaysAppendsAFullStop();

private:
    // The file the dialog is expected to use, directly in the configuration folder set in init.
    std::string IniPath() const { return (configDir_->path() + QStringLiteral("/XKTCut.ini")).toStdString(); }
    Entries IniEntries() const { return ParseEntries(ReadWholeFile(IniPath())); }
    // nodiscard makes every caller check that activation happened before keys are sent.
    [[nodiscard]] static bool ShowAndActivate(TForm2& form);
    // The frame's place of a first showing: centred on the screen.
    static QPoint CentredPosition(const TForm2& form);

    // A fresh temporary folder per case: created in init, deleted with its contents in cleanup.
    std::unique_ptr<QTemporaryDir> configDir_;
};

void SettingsDialogTest::initTestCase() {
    // Installed once for all cases, so every beep and error box reaches the recorders above;
    // removed after the last case.
    xkt::ui::SetBeepHook(&CountBeep);
    xkt::ui::SetErrorBoxHook(&RecordErrorBox);
}

void SettingsDialogTest::init() {
    // Every dialog reads the folder when it is created; each test gets its own.
    configDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(configDir_->isValid());
    // Must be set before any TForm2 is built, since the dialog reads the folder at creation.
    qputenv("XDG_CONFIG_HOME", configDir_->path().toUtf8());
    g_beeps = 0;
    g_errorBoxes.clear();
}

void SettingsDialogTest::cleanup() {
    // Read-only cases leave the file at mode 0444; its usual mode is restored before the folder is
    // removed.
    if (PathExists(IniPath())) chmod(IniPath().c_str(), 0644);
    configDir_.reset();
}

void SettingsDialogTest::cleanupTestCase() {
    xkt::ui::SetBeepHook(nullptr);
    xkt::ui::SetErrorBoxHook(nullptr);
}

bool SettingsDialogTest::ShowAndActivate(TForm2& form) {
    form.show();
    form.activateWindow();  // without a window manager nobody else activates it
    // False if the window does not become active within QTest's default timeout.
    return QTest::qWaitForWindowActive(&form);
}

QPoint SettingsDialogTest::CentredPosition(const TForm2& form) {
    // Uses the primary screen and the frame size (title bar included), clamped at the screen
    // origin. Example: on a 1920×1080 screen a 540×320 frame goes to (690, 380).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize frame = form.frameGeometry().size();
    return {screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
            screen.y() + std::max(0, (screen.height() - frame.height()) / 2)};
}

// ---- Layout --------------------------------------------------------------------------------

void SettingsDialogTest::windowAndControlsStandWhereTheLayoutPutsThem() {
    TForm2 form;
    // The title is compared exactly as it stands.
    QCOMPARE(form.windowTitle(), QStringLiteral("Nastevení"));
    // Equal minimum and maximum pin the size, so the dialog cannot be resized.
    QCOMPARE(form.size(), QSize(528, 294));
    QCOMPARE(form.minimumSize(), QSize(528, 294));
    QCOMPARE(form.maximumSize(), QSize(528, 294));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // Title bar only: no system menu, and none of the close, minimise, maximise or help buttons.
    for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        QVERIFY(!flags.testFlag(absent));
    QCOMPARE(form.font().pointSize(), 8);

    // One row per control: its object name, its parent's object name, its geometry relative to
    // that parent, and a caption where one is to be compared.
    struct Placed {
        const char* name;
        const char* parent;
        QRect geometry;
        const char16_t* caption;  // nullptr: none to check
    };
    const Placed placed[] = {
        {"GroupBox1", "Form2", {1, 1, 524, 85}, u" Soubor1 - Výpis registrů  "},
        {"GroupBox2", "Form2", {1, 89, 524, 85}, u" Soubor 2 - Výpis NV RAM "},
        {"GroupBox3", "Form2", {1, 177, 524, 85}, u" Soubor 3 Textový výpis NV RAM "},
        {"BitBtn1", "Form2", {168, 268, 75, 25}, u"O&K"},
        {"BitBtn2", "Form2", {272, 268, 75, 25}, u"&Reset"},
        {"Label1", "GroupBox1", {22, 34, 45, 29}, u" Pozice řetězce"},
        {"Label2", "GroupBox1", {148, 33, 45, 29}, u" Délka řetězce"},
        {"Label5", "GroupBox1", {431, 20, 77, 29}, u"Název souboru    pro ukládání"},
        {"Label3", "GroupBox1", {253, 24, 61, 13}, u"Start text :"},
        {"Label4", "GroupBox1", {253, 56, 60, 13}, u"Stop text :"},
        {"SpinEdit1", "GroupBox1", {72, 21, 53, 22}, nullptr},
        {"SpinEdit2", "GroupBox1", {196, 19, 53, 22}, nullptr},
        {"Edit1", "GroupBox1", {317, 20, 102, 21}, nullptr},
        {"Edit3", "GroupBox1", {395, 52, 121, 21}, nullptr},
        {"Edit2", "GroupBox1", {317, 52, 69, 21}, nullptr},
        {"SpinEdit7", "GroupBox1", {72, 50, 53, 22}, nullptr},
        {"SpinEdit8", "GroupBox1", {196, 49, 53, 22}, nullptr},
        {"Label6", "GroupBox2", {16, 32, 45, 29}, u" Pozice řetězce"},
        {"Label7", "GroupBox2", {144, 36, 45, 29}, u" Délka řetězce"},
        {"Label8", "GroupBox2", {430, 20, 77, 29}, u"Název souboru    pro ukládání"},
        {"Label9", "GroupBox2", {254, 24, 61, 13}, u"Start text :"},
        {"Label10", "GroupBox2", {254, 56, 60, 13}, u"Stop text :"},
        {"SpinEdit3", "GroupBox2", {72, 20, 53, 22}, nullptr},
        {"SpinEdit4", "GroupBox2", {196, 20, 53, 22}, nullptr},
        {"Edit4", "GroupBox2", {318, 20, 99, 21}, nullptr},
        {"Edit5", "GroupBox2", {394, 52, 121, 21}, nullptr},
        {"Edit6", "GroupBox2", {318, 52, 69, 21}, nullptr},
        {"SpinEdit11", "GroupBox2", {72, 48, 53, 22}, nullptr},
        {"SpinEdit12", "GroupBox2", {196, 48, 53, 22}, nullptr},
        {"Label11", "GroupBox3", {16, 36, 45, 29}, u" Pozice řetězce"},
        {"Label12", "GroupBox3", {148, 32, 45, 29}, u" Délka řetězce"},
        {"Label13", "GroupBox3", {428, 20, 77, 29}, u"Název souboru    pro ukládání"},
        {"Label14", "GroupBox3", {255, 24, 61, 13}, u"Start text :"},
        {"Label15", "GroupBox3", {255, 56, 60, 13}, u"Stop text :"},
        {"SpinEdit5", "GroupBox3", {72, 20, 53, 22}, nullptr},
        {"SpinEdit6", "GroupBox3", {196, 22, 53, 22}, nullptr},
        {"Edit7", "GroupBox3", {316, 20, 101, 21}, nullptr},
        {"Edit8", "GroupBox3", {392, 52, 121, 21}, nullptr},
        {"Edit9", "GroupBox3", {316, 52, 69, 21}, nullptr},
        {"SpinEdit9", "GroupBox3", {72, 48, 53, 22}, nullptr},
        {"SpinEdit10", "GroupBox3", {196, 50, 53, 22}, nullptr},
    };
    for (const Placed& p : placed) {
        const QString name = QString::fromLatin1(p.name);
        // findChild searches all descendants, so controls inside group boxes are found from the
        // form.
        QWidget* w = form.findChild<QWidget*>(name);
        QVERIFY2(w, p.name);
        // Parentage is checked by name: a control moved into another box fails here even at the
        // same coordinates.
        QVERIFY2(w->parentWidget()->objectName() == QLatin1String(p.parent), p.name);
        QVERIFY2(w->geometry() == p.geometry,
                 qPrintable(name + QStringLiteral(" at %1,%2 %3x%4")
                                       .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
        if (!p.caption) continue;
        const QString caption = QString::fromUtf16(p.caption);
        // The caption is read through whichever of group box, label or push button the control is;
        // a control of any other kind has no caption checked.
        if (auto* box = qobject_cast<QGroupBox*>(w)) QCOMPARE(box->title(), caption);
        if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), caption);
    }

    // The members are the named controls.
    QCOMPARE(form.SpinEdit10, form.findChild<TSpinEdit*>(QStringLiteral("SpinEdit10")));
    QCOMPARE(form.Edit9, form.findChild<QLineEdit*>(QStringLiteral("Edit9")));
    QCOMPARE(form.Label15, form.findChild<QLabel*>(QStringLiteral("Label15")));

    // Start and stop labels are navy and bold; the others wrap their words.
    for (QLabel* label : {form.Label3, form.Label4, form.Label9, form.Label10, form.Label14, form.Label15}) {
        // Navy, RGB (0, 0, 128).
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(label->font().bold());
        QVERIFY(!label->wordWrap());
    }
    for (QLabel* label : {form.Label1, form.Label2, form.Label5, form.Label6, form.Label7, form.Label8,
                          form.Label11, form.Label12, form.Label13}) {
        QVERIFY(label->wordWrap());
        QVERIFY(!label->font().bold());
    }

    // The start fields are kept within 1..80; the stop fields are unbounded.
    for (const xkt::SettingsField& field : xkt::SettingsFields()) {
        if (!field.isInteger()) continue;
        TSpinEdit* spin = form.SpinEditOf(field);
        QCOMPARE(spin->MinValue(), field.isBounded() ? 1 : 0);
        QCOMPARE(spin->MaxValue(), field.isBounded() ? 80 : 0);
        QCOMPARE(spin->Increment(), 1);
    }
    // OK is the default button, the one Enter presses from a text field.
    QVERIFY(form.BitBtn1->isDefault());
    QVERIFY(!form.BitBtn2->isDefault());
}

void SettingsDialogTest::labelCaptionsFitTheirBoxes() {
    TForm2 form;
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    // Fifteen labels, five in each group box.
    QCOMPARE(labels.size(), 15);
    for (QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        // The label's own alignment, plus word wrap when the label wraps, so the text is measured
        // as the label lays it out.
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect room = label->contentsRect();
        // Measured inside the label's contents rectangle: a needed width or height beyond it would
        // clip the text.
        const QRect needed = metrics.boundingRect(room, flags, label->text());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(label->objectName() + QStringLiteral(" needs %1x%2").arg(needed.width()).arg(needed.height())));
    }
    // The start and stop captions end clear of the fields they stand left of, by the gap
    // of the first two boxes (where the third box's labels reach the fields' borders).
    const std::pair<QLabel*, QWidget*> captions[] = {{form.Label3, form.Edit1},  {form.Label4, form.Edit2},
                                                     {form.Label9, form.Edit4},  {form.Label10, form.Edit6},
                                                     {form.Label14, form.Edit7}, {form.Label15, form.Edit9}};
    for (const auto& [label, field] : captions) {
        const QRect room = label->contentsRect();
        const QRect text = QFontMetrics(label->font()).boundingRect(room, int(label->alignment()), label->text());
        // text.right() + 1 is the first column after the text, in label coordinates; adding the
        // label's x moves it into the box. Example: text ending at 55 in Label3 leaves 317 − (253
        // + 56) = 8 pixels before Edit1.
        const int gap = field->x() - (label->x() + text.right() + 1);
        QVERIFY2(gap >= 3, qPrintable(label->objectName() + QStringLiteral(" ends %1 px before its field").arg(gap)));
    }
    // The wrapping labels show two lines each.
    for (QLabel* label : {form.Label1, form.Label2, form.Label5}) {
        const QFontMetrics metrics(label->font());
        // The tall rectangle lets the text wrap freely. More than one line height but at most two
        // line spacings means exactly two lines.
        const QRect one = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
        QVERIFY2(one.height() > metrics.height() && one.height() <= 2 * metrics.lineSpacing(),
                 qPrintable(label->objectName()));
    }
}

void SettingsDialogTest::tabWalksTheFieldsInLayoutOrder() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    // The first field of the first box has focus when the dialog appears.
    QCOMPARE(Name(QApplication::focusWidget()), QStringLiteral("SpinEdit1"));
    // Tab runs through the first box, then the two buttons, then the second and third boxes, and
    // wraps round to the first field.
    const QStringList order = {
        "SpinEdit2", "Edit1",     "Edit3", "Edit2", "SpinEdit7", "SpinEdit8",  "BitBtn1",    "BitBtn2",
        "SpinEdit3", "SpinEdit4", "Edit4", "Edit5", "Edit6",     "SpinEdit11", "SpinEdit12", "SpinEdit5",
        "SpinEdit6", "Edit7",     "Edit8", "Edit9", "SpinEdit9", "SpinEdit10", "SpinEdit1",
    };
    for (const QString& next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Name(QApplication::focusWidget()), next);
    }
    // Shift+Tab from the first field goes back to the last one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Name(QApplication::focusWidget()), QStringLiteral("SpinEdit10"));
    // A field entered from the keyboard has its whole text selected.
    QCOMPARE(form.SpinEdit10->selectedText(), QStringLiteral("1"));
}

void SettingsDialogTest::buttonsShowTheirPictures() {
    TForm2 form;
    for (QPushButton* button : {form.BitBtn1, form.BitBtn2}) {
        // A pixel counts as green when it is mostly opaque and its green exceeds twice both red
        // and blue.
        QCOMPARE(button->iconSize(), QSize(18, 18));
        const QImage normal = button->icon().pixmap(QSize(18, 18), 1.0, QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(QSize(18, 18), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), QSize(18, 18));
        int green = 0, coloured = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                const QColor n = normal.pixelColor(x, y), d = disabled.pixelColor(x, y);
                if (n.alpha() > 128 && n.green() > 2 * n.red() && n.green() > 2 * n.blue()) ++green;
                // Saturation above 60 of 255 counts as coloured; the disabled pixmap may have
                // none.
                if (d.alpha() > 128 && d.saturation() > 60) ++coloured;
            }
        QVERIFY2(green > 10, qPrintable(button->objectName()));  // a green picture
        QCOMPARE(coloured, 0);                                   // its disabled form is grey
    }
}

// ---- Loading and saving --------------------------------------------------------------------

void SettingsDialogTest::neverShownLeavesTheFileAlone() {
    {
        // Created, changed and destroyed without being shown: no file is written.
        TForm2 form;
        form.SpinEdit1->setValue(40);
    }
    QVERIFY(!PathExists(IniPath()));

    // Lower-case section and key, blanks around '=', LF line ends. The file must come through
    // creation and destruction of an unshown dialog byte for byte.
    const std::string handWritten = "[valuesave]\nspinedit1_value = 007\n";
    WriteWholeFile(IniPath(), handWritten);
    {
        TForm2 form;
        QCOMPARE(form.Settings(), xkt::ExtractionSettings::Defaults());  // not read at creation
    }
    QCOMPARE(ReadWholeFile(IniPath()), handWritten);
    QVERIFY(g_errorBoxes.empty());
}

void SettingsDialogTest::firstShowingWithoutFileShowsDefaultsAndClosingWritesEveryKey() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    QCOMPARE(form.Settings(), xkt::ExtractionSettings::Defaults());
    // The first showing is centred on the primary screen.
    QCOMPARE(form.pos(), CentredPosition(form));
    QVERIFY(form.SpinEdit1->hasFocus());
    // The focused field has its whole text, the default 21, selected.
    QCOMPARE(form.SpinEdit1->selectedText(), QStringLiteral("21"));

    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QRect frame = form.frameGeometry();
    // NormPos holds left, top, right and bottom, where right is x + width and bottom is y +
    // height. Example: a 540×320 frame at (690, 380) gives 690,380,1230,700. A closing save stores
    // Visible=0.
    const std::string placement = "Flags=0\r\nShowCmd=1\r\nMinMaxPos=-1,-1,-3,-3\r\nNormPos=" +
                                  std::to_string(frame.x()) + "," + std::to_string(frame.y()) + "," +
                                  std::to_string(frame.x() + frame.width()) + "," +
                                  std::to_string(frame.y() + frame.height()) + "\r\nVisible=0\r\n";
    std::string expected = "[ValueSave]\r\n" + placement;
    // Keys follow in byte order, so SpinEdit10 to SpinEdit12 come before SpinEdit2.
    for (const char* key : {"Edit1_Text=CALL - REGISTER", "Edit2_Text=/", "Edit3_Text=REGISTR.TXT", "Edit4_Text=UE-",
                            "Edit5_Text=UE_RAM.NVR", "Edit6_Text=END", "Edit7_Text=SYS", "Edit8_Text=UE_RAM.TXT",
                            "Edit9_Text=/", "SpinEdit1_Value=21", "SpinEdit10_Value=1", "SpinEdit11_Value=1",
                            "SpinEdit12_Value=3", "SpinEdit2_Value=15", "SpinEdit3_Value=1", "SpinEdit4_Value=3",
                            "SpinEdit5_Value=18", "SpinEdit6_Value=3", "SpinEdit7_Value=4", "SpinEdit8_Value=1",
                            "SpinEdit9_Value=4"})
        expected += std::string(key) + "\r\n";
    QCOMPARE(ReadWholeFile(IniPath()), expected);
    // Five placement lines and 21 values.
    QCOMPARE(IniEntries().size(), size_t(26));
    QVERIFY(g_errorBoxes.empty());
}

void SettingsDialogTest::storedValuesComeBackThroughTheControls_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    // Text that is no integer gives the field's minimum: 1 when bounded, 0 when not.
    QTest::newRow("bounded, no integer") << QByteArray("SpinEdit1_Value=abc") << "SpinEdit1" << "1";
    QTest::newRow("unbounded, no integer") << QByteArray("SpinEdit7_Value=abc") << "SpinEdit7" << "0";
    // 95 is above the bounded maximum and is shown as 80.
    QTest::newRow("bounded, above range") << QByteArray("SpinEdit1_Value=95") << "SpinEdit1" << "80";
    QTest::newRow("unbounded, negative") << QByteArray("SpinEdit7_Value=-5") << "SpinEdit7" << "-5";
    // A leading $ marks a hexadecimal value: $10 is 16.
    QTest::newRow("hexadecimal") << QByteArray("SpinEdit3_Value=$10") << "SpinEdit3" << "16";
    QTest::newRow("leading zeros") << QByteArray("SpinEdit12_Value=007") << "SpinEdit12" << "7";
    QTest::newRow("empty text") << QByteArray("Edit2_Text=") << "Edit2" << "";
    // Blanks around a stored text are dropped, and surrounding double quotes are removed.
    QTest::newRow("blanks around") << QByteArray("Edit1_Text=  CALL  ") << "Edit1" << "CALL";
    QTest::newRow("quoted") << QByteArray("Edit4_Text=\"ab\"") << "Edit4" << "ab";
    // Stored bytes are read as Windows-1250.
    QTest::newRow("Windows-1250 letters") << QByteArray("Edit6_Text=\xE8\x9E\xF8") << "Edit6" << QStringLiteral("čžř");
    QTest::newRow("lower-case file name kept as stored")
        << QByteArray("Edit8_Text=ue_ram.txt") << "Edit8" << "ue_ram.txt";
}

void SettingsDialogTest::storedValuesComeBackThroughTheControls() {
    QFETCH(QByteArray, line);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    // The file holds only this key, so every other control keeps its default.
    WriteWholeFile(IniPath(), "[ValueSave]\r\n" + line.toStdString() + "\r\n");
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    // Spin edits are found as QLineEdit too, so text() is what each control shows.
    QCOMPARE(form.findChild<QLineEdit*>(control)->text(), shown);
}

void SettingsDialogTest::outOfRangeValueTypedThenOkClickedIsStoredRanged() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.SpinEdit1->selectAll();
    // 95 is above this field's range and stays as typed while the field keeps focus.
    QTest::keyClicks(form.SpinEdit1, QStringLiteral("95"));
    QCOMPARE(form.SpinEdit1->text(), QStringLiteral("95"));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);  // the click moves the focus first
    QVERIFY(!form.isVisible());
    // Losing focus to the click brought the value into range before the save.
    QCOMPARE(form.SpinEdit1->text(), QStringLiteral("80"));
    QCOMPARE(ValueOf(IniEntries(), "SpinEdit1_Value"), std::string("80"));
}

void SettingsDialogTest::outOfRangeValueTypedThenAltKIsStoredAsTypedAndRangedAtNextShowing() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.SpinEdit1->selectAll();
    QTest::keyClicks(form.SpinEdit1, QStringLiteral("95"));
    // Alt+K triggers OK's accelerator without taking focus from the field, so 95 is saved and used
    // as typed.
    QTest::keyClick(form.SpinEdit1, Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(form.SpinEdit1->text(), QStringLiteral("95"));
    QCOMPARE(form.Settings().registerListing.start.position, 95);  // what a run would use
    QCOMPARE(ValueOf(IniEntries(), "SpinEdit1_Value"), std::string("95"));

    QVERIFY(ShowAndActivate(form));
    // Loading at the next showing brings 95 into range, without a beep.
    QCOMPARE(form.SpinEdit1->text(), QStringLiteral("80"));
    QCOMPARE(g_beeps, 0);
}

void SettingsDialogTest::enterClosesFromTextFieldsOnly() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    // Return in a spin edit does not press OK; it beeps once.
    QTest::keyClick(form.SpinEdit1, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(g_beeps, 1);

    // On the focused Reset button, Enter presses Reset, which does not close.
    form.SpinEdit2->setValue(9);
    form.BitBtn2->setFocus(Qt::TabFocusReason);
    // On the focused Reset button, Return presses Reset, which puts SpinEdit2 back to its default
    // 15.
    QTest::keyClick(form.BitBtn2, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(form.SpinEdit2->text(), QStringLiteral("15"));

    // Back in a text field, Enter presses OK again.
    form.Edit1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The closing by Return saved the file.
    QVERIFY(PathExists(IniPath()));
}

void SettingsDialogTest::spaceOnAFocusedButtonPressesIt() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.SpinEdit2->setValue(9);
    form.BitBtn2->setFocus(Qt::TabFocusReason);
    // Space on focused Reset resets without closing; Space on focused OK closes it accepted;
    // neither beeps.
    QTest::keyClick(form.BitBtn2, Qt::Key_Space);
    QVERIFY(form.isVisible());
    QCOMPARE(form.SpinEdit2->text(), QStringLiteral("15"));
    form.BitBtn1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.BitBtn1, Qt::Key_Space);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(g_beeps, 0);
}

void SettingsDialogTest::escapeDoesNotClose_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Escape") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Escape with the keypad modifier") << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void SettingsDialogTest::escapeDoesNotClose() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    // Escape goes to a spin edit, an edit, a button and the dialog itself in turn.
    for (QWidget* w : std::initializer_list<QWidget*>{form.SpinEdit1, form.Edit1, form.BitBtn1, &form}) {
        QTest::keyClick(w, Qt::Key_Escape, modifiers);
        QVERIFY2(form.isVisible(), qPrintable(Name(w)));
    }
    // The dialog never closed, so nothing was saved.
    QVERIFY(!PathExists(IniPath()));
}

void SettingsDialogTest::windowManagerCloseSaves() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.Edit2->setText(QStringLiteral("#"));
    // close() returning true means a window-manager close is accepted and saves like OK.
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(ValueOf(IniEntries(), "Edit2_Text"), std::string("#"));
    QCOMPARE(ValueOf(IniEntries(), "Visible"), std::string("0"));
    QCOMPARE(form.Edit2->text(), QStringLiteral("#"));  // the values stay in the controls
}

void SettingsDialogTest::resetRestoresTheDefaultsAndClosingWritesThem() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    for (const xkt::SettingsField& field : xkt::SettingsFields()) {
        // Every field gets a value other than its default, set through setText.
        if (field.isInteger())
            form.SpinEditOf(field)->setText(QStringLiteral("7"));
        else
            form.EditOf(field)->setText(QStringLiteral("X"));
    }
    form.Edit4->setFocus(Qt::OtherFocusReason);
    // Alt+R triggers Reset's accelerator; the result is polled until it appears.
    QTest::keyClick(form.Edit4, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(form.Settings(), xkt::ExtractionSettings::Defaults());
    QVERIFY(form.isVisible());
    QVERIFY(form.Edit4->hasFocus());  // Alt+R leaves the focus where it was

    // OK saves the defaults Reset restored, then each key is checked.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    const Entries stored = IniEntries();
    const xkt::ExtractionSettings defaults = xkt::ExtractionSettings::Defaults();
    for (const xkt::SettingsField& field : xkt::SettingsFields())
        QCOMPARE(ValueOf(stored, KeyOf(field)), StoredValueOf(defaults, field));
}

void SettingsDialogTest::fileNameFieldsTurnLettersIntoCapitals_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    // One row per text field. Fields marked upper case expect the typed letters, ř included, as
    // capitals; the others expect the text as typed.
    for (const xkt::SettingsField& field : xkt::SettingsFields()) {
        if (field.isInteger()) continue;
        const QString name = QString::fromLatin1(field.control.data(), qsizetype(field.control.size()));
        QTest::newRow(qPrintable(name)) << name << (field.isUpperCase() ? QStringLiteral("ABC.TXŘ 1") : QStringLiteral("abC.txř 1"));
    }
}

void SettingsDialogTest::fileNameFieldsTurnLettersIntoCapitals() {
    QFETCH(QString, control);
    QFETCH(QString, shown);
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    QLineEdit* edit = form.findChild<QLineEdit*>(control);
    edit->setFocus(Qt::OtherFocusReason);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("abC.tx"));
    // A key event with no key code and only the text ř, the way a non-ASCII letter arrives from a
    // keyboard layout.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("ř"), Qt::NoModifier);
    QTest::keyClicks(edit, QStringLiteral(" 1"));
    QCOMPARE(edit->text(), shown);
    // After each conversion the cursor stays at the end.
    QCOMPARE(edit->cursorPosition(), int(shown.size()));
    QCOMPARE(g_beeps, 0);
}

void SettingsDialogTest::fileNameFieldsKeepTextSetByTheProgramAndCapitaliseWhatIsInserted() {
    // A hand-edited file may hold a name in small letters: it is shown and kept as stored,
    // and an edit elsewhere in the field turns only what it inserts into capitals.
    WriteWholeFile(IniPath(), "[ValueSave]\r\nEdit3_Text=out_a.txt\r\n");
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    QLineEdit* edit = form.Edit3;
    QCOMPARE(edit->text(), QStringLiteral("out_a.txt"));
    edit->setFocus(Qt::OtherFocusReason);

    edit->setCursorPosition(3);
    // Delete at position 3 removes the underscore: out_a.txt becomes outa.txt, with the small
    // letters untouched.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("outa.txt"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);  // undo brings back the text as it was
    QCOMPARE(edit->text(), QStringLiteral("out_a.txt"));

    edit->setCursorPosition(3);
    // Only the inserted letter becomes a capital; the stored small letters stay.
    QTest::keyClicks(edit, QStringLiteral("b"));
    QCOMPARE(edit->text(), QStringLiteral("outB_a.txt"));
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("µ"), Qt::NoModifier);
    QCOMPARE(edit->text(), QStringLiteral("outBµ_a.txt"));  // no capital of it in the code page

    // Pasted by key and by the context menu.
    edit->end(false);
    QApplication::clipboard()->setText(QStringLiteral("-x"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("outBµ_a.txt-X"));
    // A keyboard-style context-menu request at the field's centre; the menu appears as a child of
    // the field.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(edit, &menuEvent);
    QMenu* menu = edit->findChild<QMenu*>();
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste = action;
    QVERIFY(paste);
    paste->trigger();
    // The menu is closed after the paste so it stays out of the later steps.
    menu->close();
    QCOMPARE(edit->text(), QStringLiteral("outBµ_a.txt-X-X"));

    // Committed by an input method, and dropped.
    QInputMethodEvent commit;
    // Text committed by an input method is capitalised like typed text.
    commit.setCommitString(QStringLiteral("ž"));
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(edit->text(), QStringLiteral("outBµ_a.txt-X-XŽ"));
    QMimeData dropped;
    dropped.setText(QStringLiteral("q"));
    const QPoint end(edit->width() - 2, edit->height() / 2);
    // An enter event precedes the drop, as in a real drag; the drop point lies near the field's
    // right end.
    QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(edit->text(), QStringLiteral("outBµ_a.txt-X-XŽQ"));
    QCOMPARE(g_beeps, 0);

    // The settings hold the text as Windows-1250 bytes, one byte each for µ and Ž.
    const std::string bytes = "outB\xB5_a.txt-X-X\x8EQ";
    QCOMPARE(form.Settings().registerListing.outputFileName, bytes);
    // Return closes the dialog and saves those same bytes.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ValueOf(IniEntries(), "Edit3_Text"), bytes);
}

void SettingsDialogTest::pastingIntoAFileNameField_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("shown");
    // Edit3 starts as REGISTR.TXT with the cursor at its end, so the paste lands after it in
    // capitals.
    QTest::newRow("in capitals at the cursor") << QStringLiteral("x.txt") << false << QStringLiteral("REGISTR.TXTX.TXT");
    QTest::newRow("over a selection") << QStringLiteral("n.txt") << true << QStringLiteral("N.TXT");
    // An empty paste over a selection deletes the selection; without a selection it changes
    // nothing.
    QTest::newRow("empty over a selection deletes it") << QString() << true << QString();
    QTest::newRow("empty without a selection changes nothing") << QString() << false << QStringLiteral("REGISTR.TXT");
}

void SettingsDialogTest::pastingIntoAFileNameField() {
    QFETCH(QString, clipboard);
    QFETCH(bool, selectAll);
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.Edit3->setFocus(Qt::OtherFocusReason);
    form.Edit3->end(false);
    if (selectAll) form.Edit3->selectAll();
    QApplication::clipboard()->setText(clipboard);
    QTest::keyClick(form.Edit3, Qt::Key_V, Qt::ControlModifier);
    QTEST(form.Edit3->text(), "shown");
    QCOMPARE(g_beeps, 0);
}

void SettingsDialogTest::textFieldsHaveNoLengthLimit() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    // 40 000 characters exceed QLineEdit's default maximum length of 32 767, so keeping them all
    // shows the limit was lifted.
    const QString longText(40000, u'a');
    QApplication::clipboard()->setText(longText);
    for (QLineEdit* edit : {form.Edit1, form.Edit3}) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->clear();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text().size(), longText.size());
    }
}

void SettingsDialogTest::charactersOutsideTheCodePageAreRefused() {
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    form.Edit1->setFocus(Qt::OtherFocusReason);
    form.Edit1->setText(QStringLiteral("A"));
    // 中 has no Windows-1250 byte, so it is refused with one beep.
    QTest::sendKeyEvent(QTest::Click, form.Edit1, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    QCOMPARE(form.Edit1->text(), QStringLiteral("A"));
    QCOMPARE(g_beeps, 1);

    // A paste holding one such character is refused whole.
    QApplication::clipboard()->setText(QStringLiteral("b€中"));
    QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Edit1->text(), QStringLiteral("A"));
    QCOMPARE(g_beeps, 2);

    // Characters of the code page go in, pasted into a file name field as capitals.
    QApplication::clipboard()->setText(QStringLiteral("šč€"));
    QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Edit1->text(), QStringLiteral("Ašč€"));
    form.Edit5->setFocus(Qt::OtherFocusReason);
    form.Edit5->clear();
    // Edit5 is a file-name field, so the same paste arrives in capitals.
    QTest::keyClick(form.Edit5, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Edit5->text(), QStringLiteral("ŠČ€"));
    QCOMPARE(g_beeps, 2);
    // Each character became one code-page byte.
    QCOMPARE(form.Settings().registerListing.start.text, std::string("A\x9A\xE8\x80"));
    QCOMPARE(form.Settings().nvRamDump.outputFileName, std::string("\x8A\xC8\x80"));
}

void SettingsDialogTest::settingsAreWhatTheControlsHold() {
    TForm2 form;
    form.SpinEdit5->setText(QStringLiteral("95"));  // read, not ranged
    form.SpinEdit6->setText(QString());             // no integer: the minimum
    form.SpinEdit9->setValue(-12);
    form.SpinEdit10->setText(QStringLiteral("x"));  // no integer: the minimum
    form.Edit7->setText(QStringLiteral(" SYS "));   // blanks kept until stored
    form.Edit8->setText(QStringLiteral("out.txt"));  // set, not typed: kept as it is
    form.Edit9->setText(QStringLiteral("ž"));

    xkt::ExtractionSettings expected = xkt::ExtractionSettings::Defaults();
    // Each part is position, length and text, and the output name comes last. The 1 and the 0 are
    // the minima of the bounded and unbounded fields, taken for their non-integer text.
    expected.nvRamTextListing = {{95, 1, " SYS "}, {-12, 0, "\x9E"}, "out.txt"};
    QCOMPARE(form.Settings(), expected);
}

void SettingsDialogTest::everyByteOfAStoredTextSurvives() {
    std::string bytes;
    // Every byte from 0x21 to 0xFF. Blanks are left out, since blanks around a stored text are
    // dropped on loading.
    for (int b = 0x21; b <= 0xFF; ++b) bytes += char(b);
    WriteWholeFile(IniPath(), "[ValueSave]\r\nEdit6_Text=" + bytes + "\r\n");
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    QCOMPARE(form.Settings().nvRamDump.stop.text, bytes);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // The bytes come through load, controls and save unchanged.
    QCOMPARE(ValueOf(IniEntries(), "Edit6_Text"), bytes);
}

void SettingsDialogTest::laterShowingsKeepPlaceAndFocusButRestartCentres() {
    QPoint movedTo;
    QSize frameSize;
    {
        TForm2 form;
        QVERIFY(ShowAndActivate(form));
        // An arbitrary offset from the centred place.
        movedTo = form.pos() + QPoint(-37, 21);
        frameSize = form.frameGeometry().size();
        form.move(movedTo);
        form.Edit2->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form.Edit2, Qt::Key_Return);
        QVERIFY(!form.isVisible());

        // A second showing of the same dialog keeps the moved place and the focused field.
        QVERIFY(ShowAndActivate(form));
        QCOMPARE(form.pos(), movedTo);
        QVERIFY(form.Edit2->hasFocus());
        QTest::keyClick(form.Edit2, Qt::Key_Return);
    }
    // The last save stored the moved frame as left, top, right and bottom.
    const std::string normPos = ValueOf(IniEntries(), "NormPos");
    QCOMPARE(normPos, std::to_string(movedTo.x()) + "," + std::to_string(movedTo.y()) + "," +
                          std::to_string(movedTo.x() + frameSize.width()) + "," +
                          std::to_string(movedTo.y() + frameSize.height()));

    // A new start: centred again, focus on the first field, whatever the file says.
    TForm2 form;
    // A new dialog is centred again, with focus on the first field, even though the file holds the
    // moved place.
    QVERIFY(ShowAndActivate(form));
    QCOMPARE(form.pos(), CentredPosition(form));
    QVERIFY(form.SpinEdit1->hasFocus());
}

void SettingsDialogTest::storedPlacementAtALaterShowing_data() {
    QTest::addColumn<QByteArray>("lines");      // written while the dialog is hidden
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QPoint>("at");             // (-1, -1): where it was
    QTest::addColumn<QByteArray>("showCmd");    // stored again on closing
    // Each row gives the lines written while hidden, whether the dialog should open maximised,
    // where it should stand, and the ShowCmd stored on the next closing.
    QTest::newRow("minimized is not taken") << QByteArray("ShowCmd=2") << false << QPoint(-1, -1) << QByteArray("1");
    QTest::newRow("ShowCmd=3 opens maximized") << QByteArray("ShowCmd=3") << true << QPoint(-1, -1) << QByteArray("3");
    QTest::newRow("a position stored while hidden")
        << QByteArray("ShowCmd=1\r\nNormPos=40,60,570,375") << false << QPoint(40, 60) << QByteArray("1");
}

void SettingsDialogTest::storedPlacementAtALaterShowing() {
    QFETCH(QByteArray, lines);
    QFETCH(bool, maximized);
    QFETCH(QPoint, at);
    TForm2 form;
    QVERIFY(ShowAndActivate(form));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    const QPoint before = form.pos();
    std::string stored = ReadWholeFile(IniPath());
    // Drops the saved ShowCmd and NormPos lines; each key is taken to be present after the closing
    // save.
    for (const char* key : {"ShowCmd=", "NormPos="}) {
        const size_t begin = stored.find(key);
        stored.erase(begin, stored.find("\r\n", begin) + 2 - begin);
    }
    // The row's lines take their place while the dialog is hidden.
    WriteWholeFile(IniPath(), stored + lines.toStdString() + "\r\n");

    QVERIFY(ShowAndActivate(form));
    QCOMPARE(form.isMaximized(), maximized);
    QVERIFY(!form.isMinimized());
    // Without a stored NormPos the dialog comes back where it was.
    if (!maximized) QCOMPARE(form.pos(), at == QPoint(-1, -1) ? before : at);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTEST(QByteArray::fromStdString(ValueOf(IniEntries(), "ShowCmd")), "showCmd");
}

void SettingsDialogTest::readOnlyFileReportsOnCloseAndAgainAtEnd() {
    // A complete file of defaults, then made read-only.
    const std::string stored = FileOf(xkt::ExtractionSettings::Defaults());
    WriteWholeFile(IniPath(), stored);
    QCOMPARE(chmod(IniPath().c_str(), 0444), 0);
    const QString title = xkt::ui::ApplicationTitle();
    {
        TForm2 form;
        QVERIFY(ShowAndActivate(form));
        form.Edit1->setText(QStringLiteral("EDITED"));
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        // A failed write does not keep the dialog open. It gives one error box under the
        // application title.
        QVERIFY(!form.isVisible());  // closed all the same
        QCOMPARE(g_errorBoxes.size(), size_t(1));
        QCOMPARE(g_errorBoxes[0].first, title);
        QCOMPARE(g_errorBoxes[0].second, QStringLiteral("Unable to write to XKTCut.ini."));
        QCOMPARE(form.Settings().registerListing.start.text, std::string("EDITED"));  // a run uses it

        // The next showing brings back what the file still holds.
        QVERIFY(ShowAndActivate(form));
        // The reload shows the file's unchanged text, not the edited one.
        QCOMPARE(form.Edit1->text(), QStringLiteral("CALL - REGISTER"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QCOMPARE(g_errorBoxes.size(), size_t(2));
    }
    // Quitting tries once more, since nothing was written since the last load.
    QCOMPARE(g_errorBoxes.size(), size_t(3));
    QCOMPARE(g_errorBoxes[2].second, QStringLiteral("Unable to write to XKTCut.ini."));
    // After all three attempts the file holds exactly what it held before.
    QCOMPARE(ReadWholeFile(IniPath()), stored);
}

void SettingsDialogTest::fileThatIsNoRegularFileIsReportedAndNeverWaitedFor_data() {
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("link to an endless device") << false;
}

void SettingsDialogTest::fileThatIsNoRegularFileIsReportedAndNeverWaitedFor() {
    QFETCH(bool, fifo);
    const std::string path = IniPath();
    // Either a FIFO, whose opening for reading would wait for a writer, or a link to /dev/zero,
    // which never reaches end of file.
    QCOMPARE(fifo ? mkfifo(path.c_str(), 0600) : symlink("/dev/zero", path.c_str()), 0);
    alarm(20);  // a wait for the FIFO's other end would end the test program here
    {
        TForm2 form;
        QVERIFY(ShowAndActivate(form));
        // Reported once, at showing, with the full path.
        QCOMPARE(g_errorBoxes.size(), size_t(1));
        QCOMPARE(g_errorBoxes[0].second,
                 QString::fromStdString("Unable to read " + path + ": Not a regular file."));
        QCOMPARE(form.Edit1->text(), QStringLiteral("CALL - REGISTER"));
        QCOMPARE(form.pos(), CentredPosition(form));
        // Nothing was read, so closing and quitting write nothing over it.
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QVERIFY(!form.isVisible());
    }
    // The alarm is cancelled once the dialog is gone.
    alarm(0);
    // Destroying the dialog adds no report.
    QCOMPARE(g_errorBoxes.size(), size_t(1));
    struct stat st {};
    // lstat does not follow the link, so the path itself must still be the FIFO or the link.
    QCOMPARE(lstat(path.c_str(), &st), 0);
    QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
}

void SettingsDialogTest::endOfProgramSaveOnlyWhenLoadedAndNotWritten() {
    // Loaded and written on closing: nothing more at the end.
    {
        TForm2 form;
        QVERIFY(ShowAndActivate(form));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        // A change after the closing save is not written at destruction, since a save already
        // followed the last load.
        form.Edit1->setText(QStringLiteral("AFTER"));  // as if changed while hidden
    }
    QCOMPARE(ValueOf(IniEntries(), "Visible"), std::string("0"));
    QCOMPARE(ValueOf(IniEntries(), "Edit1_Text"), std::string("CALL - REGISTER"));

    // A failed write on closing leaves it unwritten: the end saves, marked as such.
    const std::string stored = ReadWholeFile(IniPath());
    // Makes the closing save fail. Write permission comes back before the dialog is destroyed, so
    // the end save can succeed.
    QCOMPARE(chmod(IniPath().c_str(), 0444), 0);
    {
        TForm2 form;
        QVERIFY(ShowAndActivate(form));
        form.Edit1->setText(QStringLiteral("LAST"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QCOMPARE(g_errorBoxes.size(), size_t(1));
        QCOMPARE(ReadWholeFile(IniPath()), stored);
        QCOMPARE(chmod(IniPath().c_str(), 0644), 0);
    }
    QCOMPARE(g_errorBoxes.size(), size_t(1));
    // The end save marks the dialog visible and keeps the last text.
    QCOMPARE(ValueOf(IniEntries(), "Visible"), std::string("1"));
    QCOMPARE(ValueOf(IniEntries(), "Edit1_Text"), std::string("LAST"));
}

void SettingsDialogTest::execRunsTheShowingSteps() {
    WriteWholeFile(IniPath(), "[ValueSave]\r\nSpinEdit7_Value=-5\r\n");
    TForm2 form;
    QString seen;
    bool focused = false;
    // A zero-delay timer fires only once exec's event loop runs, after the showing steps. It
    // records the loaded value and the focus, then presses OK.
    QTimer::singleShot(0, &form, [&] {
        seen = form.SpinEdit7->text();
        focused = form.focusWidget() == form.SpinEdit1;
        form.BitBtn1->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringLiteral("-5"));
    QVERIFY(focused);
    QCOMPARE(ValueOf(IniEntries(), "SpinEdit7_Value"), std::string("-5"));
    QCOMPARE(ValueOf(IniEntries(), "SpinEdit1_Value"), std::string("21"));
}

// ---- The error box -------------------------------------------------------------------------

void SettingsDialogTest::applicationTitleFromProgramFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The title is the file name up to its first '.', first character kept as is and the rest in
    // lower case.
    QTest::newRow("program") << "/usr/bin/XKTCut" << "Xktcut";
    QTest::newRow("with extension") << "C:/Tools/XKTCut.EXE" << "Xktcut";
    QTest::newRow("several stops") << "/opt/My.Tool.exe" << "My";
    QTest::newRow("first kept as it is") << "/bin/xKTCUT" << "xktcut";
    QTest::newRow("one character") << "/bin/Q" << "Q";
    // A name starting with '.' gives an empty title.
    QTest::newRow("starts with a stop") << "/bin/.hidden" << "";
    // Lower-casing covers non-ASCII letters too.
    QTest::newRow("non-ASCII") << QStringLiteral("/bin/ŽÁBA") << QStringLiteral("Žába");
}

void SettingsDialogTest::applicationTitleFromProgramFileName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(xkt::ui::ApplicationTitleFor(path), title);
}

void SettingsDialogTest::errorBoxAlwaysAppendsAFullStop() {
    xkt::ui::ShowErrorBox(QStringLiteral("File not found"));
    // A full stop is appended even to text that already ends in one.
    xkt::ui::ShowErrorBox(QStringLiteral("Done."));
    QCOMPARE(g_errorBoxes.size(), size_t(2));
    QCOMPARE(g_errorBoxes[0].second, QStringLiteral("File not found."));
    QCOMPARE(g_errorBoxes[1].second, QStringLiteral("Done.."));
    // The title comes from the running program's file path.
    QCOMPARE(g_errorBoxes[0].first, xkt::ui::ApplicationTitleFor(QCoreApplication::applicationFilePath()));
}

// QTEST_MAIN provides the QApplication that the widgets, clipboard and focus need.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
