// TForm1: the main window's layout and menu, and the analysis command behind "&Soubor".
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "Analysis.h"
#include "InOutError.h"
#include "SettingsLocation.h"
#include "ShellTestSupport.h"
#include "TColor.h"
#include "TempDir.h"
#include "TwoLineLabel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "dsprogrs.h"

namespace {

// Every section written to an output ends with this separator and CRLF, so the expected file
// contents below add it once after each section, and twice after two runs.
const std::string kSeparator = std::string(xkt::SectionSeparator) + "\r\n";

// Only the topmost override cursor is looked at, so another cursor pushed over a wait cursor reads
// as not busy.
bool Busy()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // The counter has no parent. It lives as long as the scope that makes it, and Qt drops the
    // filter when the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paint included, reach the widget as usual; the filter
        // only counts.
        return false;
    }
};

// The progress window, watched: from the moment it has been shown until it is closed, a
// zero-delay timer would fire only if the run processed events. It also notes whether the
// wait cursor showed through the run, and how often the main window's client area had been
// painted when the counting pass ended.
class WatchedProgressWindow : public TForm3 {
public:
    using TForm3::TForm3;

    // Runs when the counting pass ends and the line total is known. It samples the cursor and, if
    // a paint counter is attached, stores the paints seen so far. With no counter,
    // paintsWhenCounted stays -1.
    void SetMaximum(int32_t lineCount) override
    {
        TForm3::SetMaximum(lineCount);
        // busyThroughout starts true and is only ever and-ed, so one sample without the wait
        // cursor makes it false for good.
        busyThroughout = busyThroughout && Busy();
        if (clientPaints)
            paintsWhenCounted = clientPaints->paints;
    }
    // Re-arms fired and queues a zero-delay timer. The timer can only run once the event loop is
    // entered, so fired turning true before Close proves the run processed events.
    void Show() override
    {
        TForm3::Show();
        fired = false;
        QTimer::singleShot(0, this, [this] { fired = true; });
    }
    // After each progress step, latches whether the timer has fired yet and samples the cursor
    // again.
    void SetPosition(int32_t lineNumber) override
    {
        TForm3::SetPosition(lineNumber);
        firedDuringRun = firedDuringRun || fired;
        busyThroughout = busyThroughout && Busy();
    }
    // The timer is checked once more before the base class closes the window, so a timer delivered
    // after the last step still counts against the run.
    void Close() override
    {
        firedDuringRun = firedDuringRun || fired;
        TForm3::Close();
    }

    bool fired = false;
    // Sticky: once the timer is seen to have fired during the run, this stays true.
    bool firedDuringRun = false;
    bool busyThroughout = true;
    // Paint counter of the main window's client area. It is not owned, and null leaves
    // paintsWhenCounted at -1.
    const PaintCounter* clientPaints = nullptr;
    int paintsWhenCounted = -1;
};

// Offers `urls` to `form` as a drag and drops them; whether the drop was taken.
bool Drop(QWidget& form, const QList<QUrl>& urls)
{
    // Both events point at this MIME data, so it has to outlive both sends, which it does because
    // both happen inside this function.
    QMimeData data;
    data.setUrls(urls);
    // Both events use the widget's centre, in the widget's own coordinates.
    const QPoint at(form.width() / 2, form.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // The drop is sent only if the enter event was accepted, as with a real drag. A refused enter
    // returns false without any drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The drop's own acceptance is the result, so a form that accepts the enter but ignores the
    // drop still gives false.
    return drop.isAccepted();
}

// Decodes the native bytes with the file-name encoding, as the other paths in these tests are
// decoded.
QUrl UrlOf(const std::string& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

// Seven lines over the default markers: line 2 starts the register listing, line 4 stops
// it; line 5 starts the NV RAM dump and line 7 stops it; no NV RAM text listing.
const char* const kCaptureLines[] = {
    "plain text without markers",
    "R01 register dump:  CALL - REGISTER",
    "R02 0000 0001 0002",
    "R03/ end of registers",
    "UE-RAM dump",
    "0000: 12 34 56 78",
    "END of dump",
};

// Joins the capture lines by their numbers, counted from 1 as in the table's comment, each ending
// in CRLF. For example, Lines({2, 3}) gives the register start line and its data line, which is
// what REGISTR.TXT is expected to receive. Numbers must lie between 1 and 7.
std::string Lines(std::initializer_list<int> numbers)
{
    std::string text;
    for (const int n : numbers)
        text += std::string(kCaptureLines[n - 1]) + "\r\n";
    return text;
}

// All seven lines, which is why the progress maximum and final position are checked against 7.
std::string CaptureText() { return Lines({1, 2, 3, 4, 5, 6, 7}); }

}  // namespace

// Each test gets fresh windows, a fresh temporary folder made current, a recorder of error boxes
// and a fake chooser whose shared log shows what OpenDialog1 asked for and was answered.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isTheEmptyXktFiltrWindow();
    void hasThreeCommandsDirectlyInTheMenuBar();
    void fillsItsClientAreaInTheGreyTextColour();
    void showsCentredWithItsOuterSize();
    void sizeAndPlaceRules_data();
    void sizeAndPlaceRules();

    void runWritesTheSectionsBesideTheInput();
    void runUsesTheDefaultsUntilTheDialogHasBeenShown();
    void runProcessesNoEventsAfterShowingTheProgress();
    void dialogProposesTheLastChoice();
    void cancelledChoiceReadsAndWritesNothing();
    void fileErrorShowsOneErrorBoxAndTheWindowGoesOn();
    void programFolderIsMadeCurrentBeforeTheChoice();
    void changeCurrentDirectoryReportsFailures_data();
    void changeCurrentDirectoryReportsFailures();

    void settingsDialogBlocksTheMainWindow();
    void konecClosesTheWindow();

    void statusLineTellsWhatEachOutputGot();
    void statusLineSaysWhenNothingWasFound();
    void statusLineNamesTheRunInProgress();
    void longStatusEndsItsSecondLineInAnEllipsis();
    void readOnlyOutputIsNamedInTheErrorBoxAndTheStatusLine();
    void busyCursorFromTheChoiceToTheEndOfTheRun();
    void windowIsRepaintedBeforeTheCount();
    void droppedFileIsAnalysedAsTheBatchCommandDoes();
    void droppedFilesRunInOrderAndBecomeTheDialogsProposal();
    void onlyLocalFilesAreTakenFromADrop();
    void aLaterDroppedFileNeverTrimsWhatAnEarlierOneWrote();

private:
    // Writes the seven-line capture into the test folder under `name` and returns its full path.
    std::string WriteCapture(const std::string& name = "Pelkor.xkt");
    // Makes the fake chooser answer every later choice with `path` and the first name filter,
    // until the answer is reset.
    void Answer(const std::string& path);
    TForm1& form1() { return *form1_; }
    // A click on "&Soubor" as the window system delivers it, subject to modal dialogs.
    void ClickSoubor();

    // The members are released in cleanup in the reverse of the order init creates them.
    std::unique_ptr<xkt::test::TempDir> dir_;
    std::unique_ptr<xkt::test::ScopedCurrentDir> cwd_;
    std::unique_ptr<xkt::test::ErrorBoxRecorder> errors_;
    // Shared with the fake chooser that OpenDialog1 owns, so a test can read the requests after
    // the dialog has taken the chooser.
    std::shared_ptr<xkt::test::FakeChooser::Log> chooser_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
};

void MainWindowTest::init()
{
    dir_ = std::make_unique<xkt::test::TempDir>();
    // Each test starts with its temporary folder as the current directory. The command later
    // changes it, which some tests check.
    cwd_ = std::make_unique<xkt::test::ScopedCurrentDir>(dir_->path());
    errors_ = std::make_unique<xkt::test::ErrorBoxRecorder>();
    chooser_ = std::make_shared<xkt::test::FakeChooser::Log>();
    form1_ = std::make_unique<TForm1>();
    form2_ = std::make_unique<TForm2>(form1_.get());
    form3_ = std::make_unique<TForm3>(form1_.get());
    // The main window gets the settings and progress windows to use. Tests swap in their own
    // progress window the same way and put form3 back before theirs is destroyed.
    form1_->SetForms(form2_.get(), form3_.get());
    form1_->OpenDialog1->SetChooser(std::make_unique<xkt::test::FakeChooser>(chooser_));
}

void MainWindowTest::cleanup()
{
    // The child windows go before form1, their parent. Resetting form1 first would let Qt delete
    // them and leave these pointers dangling.
    form3_.reset();
    form2_.reset();
    form1_.reset();
    errors_.reset();
    cwd_.reset();
    dir_.reset();
    // The settings file is removed so that a stored output name from one test cannot change the
    // next.
    QFile::remove(QFile::decodeName(xkt::SettingsFilePath().c_str()));
}

std::string MainWindowTest::WriteCapture(const std::string& name)
{
    const std::string path = *dir_ / name;
    xkt::test::WriteWholeFile(path, CaptureText());
    return path;
}

void MainWindowTest::Answer(const std::string& path)
{
    // The filter text is the first of the three filters the dialog offers.
    chooser_->answer = xkt::ui::OpenFileChoice{QFile::decodeName(path.c_str()), QStringLiteral("Pelkor.xkt (*.xkt)")};
}

void MainWindowTest::ClickSoubor()
{
    // Aims at the centre of the Soubor action and maps it to window coordinates. Sending the click
    // to the window handle lets a modal dialog block it, as it would block a real click.
    const QPoint soubor = form1().MainMenu1->actionGeometry(form1().Soubor1).center();
    QTest::mouseClick(form1().windowHandle(), Qt::LeftButton, {}, form1().MainMenu1->mapTo(&form1(), soubor));
}

void MainWindowTest::isTheEmptyXktFiltrWindow()
{
    QCOMPARE(form1().windowTitle(), QStringLiteral("XKT Filtr"));
    QVERIFY(form1().isWindow());
    QVERIFY(!form1().isVisible());
    // Resizable, with the usual title bar buttons.
    QVERIFY(form1().minimumSize() != form1().maximumSize());
    const Qt::WindowFlags flags = form1().windowFlags();
    // Masking the type bits demands a plain top-level window, not a dialog or tool window.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(!flags.testFlag(Qt::CustomizeWindowHint));
    // No controls: the client area is one empty widget.
    QWidget* client = form1().centralWidget();
    QVERIFY(client);
    // An empty child list means no widgets at all sit in the client area.
    QVERIFY(client->findChildren<QWidget*>().isEmpty());
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(form1().OpenDialog1);
}

void MainWindowTest::hasThreeCommandsDirectlyInTheMenuBar()
{
    QCOMPARE(form1().menuBar(), form1().MainMenu1);
    QVERIFY(!form1().MainMenu1->isNativeMenuBar());
    const QList<QAction*> actions = form1().MainMenu1->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0), form1().Soubor1);
    QCOMPARE(actions.at(1), form1().Nastaven1);
    QCOMPARE(actions.at(2), form1().Konec1);
    const QString captions[] = {QStringLiteral("&Soubor"), QStringLiteral("&Nastavení"), QStringLiteral("&Konec")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(actions.at(i)->text(), captions[i]);
        QVERIFY2(!actions.at(i)->menu(), "a command opens no drop-down menu");
        QVERIFY(actions.at(i)->shortcut().isEmpty());
    }
    QVERIFY(form1().findChildren<QMenu*>().isEmpty());
}

void MainWindowTest::fillsItsClientAreaInTheGreyTextColour()
{
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    QWidget* client = form1().centralWidget();
    const QImage picture = client->grab().toImage();
    const QColor grey = xkt::ResolveColor(xkt::clGrayText, client->palette());
    // The grey is the palette's disabled text colour. Two corners and the centre of the grabbed
    // picture must all have it.
    QCOMPARE(grey, client->palette().color(QPalette::Disabled, QPalette::Text));
    for (const QPoint at : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1),
                            QPoint(picture.width() / 2, picture.height() / 2)})
        QCOMPARE(picture.pixelColor(at).rgb(), grey.rgb());
}

void MainWindowTest::showsCentredWithItsOuterSize()
{
    form1().move(0, 0);
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    QMargins frame = form1().windowHandle()->frameMargins();
    // When the platform reports no frame, the typical margins are used, so the outer size is still
    // the client size plus a frame.
    if (frame.isNull())
        frame = xkt::ui::kTypicalFrameMargins;
    const QSize outer = form1().size().grownBy(frame);
    // Client size plus frame must come to 437 by 271.
    QCOMPARE(outer, QSize(437, 271));
    const QRect screen = form1().screen()->geometry();
    QCOMPARE(form1().pos(), xkt::ui::CentredTopLeft(screen, outer));
    // Only the first showing centres.
    form1().hide();
    form1().move(screen.topLeft() + QPoint(5, 7));
    form1().show();
    QCOMPARE(form1().pos(), screen.topLeft() + QPoint(5, 7));
}

void MainWindowTest::sizeAndPlaceRules_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    // Centring halves the spare room with integer division. Here x = (1024 − 437) / 2 = 587 / 2 =
    // 293, and y = (768 − 271) / 2 = 497 / 2 = 248.
    QTest::newRow("centred") << QRect(0, 0, 1024, 768) << QSize(437, 271) << QPoint(293, 248);
    // The odd remainders round down: (1000 − 437) / 2 = 563 / 2 = 281, and (700 − 271) / 2 = 429 /
    // 2 = 214.
    QTest::newRow("odd remainder rounds down") << QRect(0, 0, 1000, 700) << QSize(437, 271) << QPoint(281, 214);
    // The screen's own origin is added, so x = 1024 + (800 − 400) / 2 = 1224, and y = (600 − 300)
    // / 2 = 150.
    QTest::newRow("second screen") << QRect(1024, 0, 800, 600) << QSize(400, 300) << QPoint(1224, 150);
    // 300 − 437 is negative, so x is the screen's left edge, 0, while y is centred as usual.
    QTest::newRow("too wide starts at the left edge") << QRect(0, 0, 300, 768) << QSize(437, 271) << QPoint(0, 248);
    // The height does not fit (200 < 271), so y is the screen's top, 20, while x is 10 + 293 =
    // 303.
    QTest::newRow("too high starts at the top edge") << QRect(10, 20, 1024, 200) << QSize(437, 271) << QPoint(303, 20);
}

void MainWindowTest::sizeAndPlaceRules()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(xkt::ui::CentredTopLeft(screen, outer), topLeft);
    // The margins are taken off each side: 437 − 4 − 4 = 429 and 271 − 23 − 4 = 244. A window too
    // small for its frame gives zero rather than a negative size, as the last case shows.
    QCOMPARE(xkt::ui::ClientSizeFor(QSize(437, 271), QMargins(4, 23, 4, 4)), QSize(429, 244));
    QCOMPARE(xkt::ui::ClientSizeFor(QSize(437, 271), QMargins()), QSize(437, 271));
    QCOMPARE(xkt::ui::ClientSizeFor(QSize(10, 10), QMargins(8, 30, 8, 8)), QSize(0, 0));
}

void MainWindowTest::runWritesTheSectionsBesideTheInput()
{
    const std::string input = WriteCapture();
    Answer(input);
    form3_->Show();  // the command hides it at its end

    form1().Soubor1->trigger();

    QVERIFY(errors_->boxes().empty());
    // After a run the input's folder is current. The paths are compared in canonical form because
    // the temporary path may go through links.
    QCOMPARE(QDir::currentPath(), QDir(QFile::decodeName(dir_->path().c_str())).canonicalPath());
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "REGISTR.TXT"), Lines({2, 3}) + kSeparator);
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "UE_RAM.NVR"), Lines({5, 6, 7}) + kSeparator);
    QVERIFY(!xkt::test::PathExists(*dir_ / "UE_RAM.TXT"));
    QCOMPARE(xkt::test::ReadWholeFile(input), CaptureText());
    QVERIFY(!form3_->isVisible());
    QCOMPARE(form3_->DSProgress1->Max(), 7);
    QCOMPARE(form3_->DSProgress1->Position(), 7);

    // A second run appends the same sections again.
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "REGISTR.TXT"), (Lines({2, 3}) + kSeparator) + Lines({2, 3}) + kSeparator);
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "UE_RAM.NVR"),
             (Lines({5, 6, 7}) + kSeparator) + Lines({5, 6, 7}) + kSeparator);
}

void MainWindowTest::runUsesTheDefaultsUntilTheDialogHasBeenShown()
{
    // The stored settings name OTHER.TXT for the register output. Runs ignore that name until the
    // settings dialog has been shown.
    xkt::test::WriteWholeFile(xkt::SettingsFilePath(), "[ValueSave]\r\nEdit3_Text=OTHER.TXT\r\n");
    Answer(WriteCapture());
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());
    QVERIFY(xkt::test::PathExists(*dir_ / "REGISTR.TXT"));
    QVERIFY(!xkt::test::PathExists(*dir_ / "OTHER.TXT"));
    // The status line says why the stored output name was not used.
    const QString hint = QStringLiteral(" Použito výchozí nastavení; uložené platí až po otevření Nastavení.");
    QVERIFY2(form1().StatusLine->FullText().endsWith(hint), qPrintable(form1().StatusLine->FullText()));

    // Once the dialog has loaded the file, runs use it and the line says nothing more.
    form2_->show();
    form2_->hide();
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());
    QVERIFY(xkt::test::PathExists(*dir_ / "OTHER.TXT"));
    QVERIFY2(!form1().StatusLine->FullText().contains(hint), qPrintable(form1().StatusLine->FullText()));
}

void MainWindowTest::runProcessesNoEventsAfterShowingTheProgress()
{
    Answer(WriteCapture());
    // The watched window stands in for form3 only for this test and is put back at the end,
    // because it is destroyed while form1 lives on until cleanup.
    WatchedProgressWindow progress(&form1());
    form1().SetForms(form2_.get(), &progress);

    form1().Soubor1->trigger();

    QVERIFY(errors_->boxes().empty());
    QCOMPARE(progress.DSProgress1->Position(), 7);
    QVERIFY(!progress.isVisible());
    // fired is still false here, since the command ran to its end without entering the event loop.
    QVERIFY2(!progress.firedDuringRun, "events were processed during the run");
    // Once the command is over, the event loop delivers what waited.
    QTRY_VERIFY(progress.fired);
    form1().SetForms(form2_.get(), form3_.get());
}

void MainWindowTest::dialogProposesTheLastChoice()
{
    const std::string first = WriteCapture("first.vyr");
    chooser_->answer = xkt::ui::OpenFileChoice{QFile::decodeName(first.c_str()), QStringLiteral("Pelkor.vyr (*.vyr)")};
    form1().Soubor1->trigger();
    // With no answer, the second choice is a cancel, which still records its request.
    chooser_->answer.reset();
    form1().Soubor1->trigger();

    QCOMPARE(chooser_->requests.size(), size_t(2));
    const xkt::ui::OpenFileRequest& before = chooser_->requests.at(0);
    QCOMPARE(before.fileName, QStringLiteral("Pelkor.xkt"));
    QCOMPARE(before.defaultSuffix, QStringLiteral("xkt"));
    QCOMPARE(before.nameFilters, QStringList({QStringLiteral("Pelkor.xkt (*.xkt)"), QStringLiteral("Pelkor.vyr (*.vyr)"),
                                              QStringLiteral("Ostatní (*)")}));
    QCOMPARE(before.selectedNameFilter, QStringLiteral("Pelkor.xkt (*.xkt)"));
    const xkt::ui::OpenFileRequest& after = chooser_->requests.at(1);
    // The second request proposes the full path and the filter of the first choice, while the
    // offered filter list stays the same.
    QCOMPARE(after.fileName, QFile::decodeName(first.c_str()));
    QCOMPARE(after.selectedNameFilter, QStringLiteral("Pelkor.vyr (*.vyr)"));
    QCOMPARE(after.nameFilters, before.nameFilters);
}

void MainWindowTest::cancelledChoiceReadsAndWritesNothing()
{
    // No answer is set, so the fake chooser cancels.
    const std::string input = WriteCapture();
    form3_->Show();
    form1().Soubor1->trigger();

    QCOMPARE(chooser_->requests.size(), size_t(1));
    QVERIFY(errors_->boxes().empty());
    QVERIFY(!form3_->isVisible());
    // Only the capture file remains, so nothing was read into an output or written.
    QCOMPARE(QDir(QFile::decodeName(dir_->path().c_str())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("Pelkor.xkt")});
    // After a cancel the program folder stays current, because the command makes it current before
    // the choice.
    QCOMPARE(QDir::currentPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    // The dialog proposes what it proposed before.
    QCOMPARE(form1().OpenDialog1->FileName(), QStringLiteral("Pelkor.xkt"));
    QCOMPARE(form1().OpenDialog1->SelectedNameFilter(), QStringLiteral("Pelkor.xkt (*.xkt)"));
}

void MainWindowTest::fileErrorShowsOneErrorBoxAndTheWindowGoesOn()
{
    Answer(WriteCapture());
    const std::string registers = *dir_ / "REGISTR.TXT";
    // An empty, read-only REGISTR.TXT makes the first output fail with access denied before any
    // section is written.
    xkt::test::WriteWholeFile(registers, "");
    QVERIFY(::chmod(registers.c_str(), 0444) == 0);

    // Called directly, the command ends with the error and hides the progress window.
    try {
        form1().Soubor1Click();
        QFAIL("the run should have failed");
    } catch (const xkt::EInOutError& e) {
        QCOMPARE(e.code(), xkt::ioerr::kAccessDenied);
    }
    QVERIFY(!form3_->isVisible());
    QVERIFY(errors_->boxes().empty());

    // Through the menu, the error reaches the error box once.
    form1().Soubor1->trigger();
    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(errors_->boxes().at(0).text, QStringLiteral("File access denied."));
    QCOMPARE(errors_->boxes().at(0).title, xkt::ui::ApplicationTitle());
    QCOMPARE(QGuiApplication::applicationDisplayName(), xkt::ui::ApplicationTitle());
    QVERIFY(!form3_->isVisible());
    // The read-only output is left empty, and the NV RAM output is never made.
    QCOMPARE(xkt::test::ReadWholeFile(registers), std::string());
    QVERIFY(!xkt::test::PathExists(*dir_ / "UE_RAM.NVR"));  // its section comes later

    // The window goes on: the next run works.
    QVERIFY(::chmod(registers.c_str(), 0644) == 0);
    form1().Soubor1->trigger();
    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(xkt::test::ReadWholeFile(registers), Lines({2, 3}) + kSeparator);
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "UE_RAM.NVR"), Lines({5, 6, 7}) + kSeparator);
}

void MainWindowTest::programFolderIsMadeCurrentBeforeTheChoice()
{
    Answer(WriteCapture());
    form1().Soubor1->trigger();
    form1().Soubor1->trigger();
    // The fake chooser logs the current folder at each choice. Both must be the program folder,
    // although the first run left the test folder current.
    QCOMPARE(chooser_->currentDirs.size(), size_t(2));
    const QString programFolder = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    QCOMPARE(chooser_->currentDirs.at(0), programFolder);
    QCOMPARE(chooser_->currentDirs.at(1), programFolder);
}

void MainWindowTest::changeCurrentDirectoryReportsFailures_data()
{
    // Names inside the test's folder, which holds the capture file "Pelkor.xkt".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A missing last folder gives code 2 with its own message.
    QTest::newRow("missing folder") << "missing" << 2 << "File not found";
    // A missing parent folder or a plain file gives code 3, the invalid-name error.
    QTest::newRow("missing parent") << "missing/deeper" << 3 << "Invalid filename";
    QTest::newRow("a file, not a folder") << "Pelkor.xkt" << 3 << "Invalid filename";
    // The system refuses a name with a NUL, and the fallback message simply carries the code.
    QTest::newRow("a NUL in the name") << QString(QChar(0)) + "x" << 123 << "I/O error 123";
}

void MainWindowTest::changeCurrentDirectoryReportsFailures()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, message);
    WriteCapture();
    const QString before = QDir::currentPath();
    try {
        xkt::ui::ChangeCurrentDirectory(QFile::decodeName(dir_->path().c_str()) + "/" + name);
        QFAIL("no error raised");
    } catch (const xkt::EInOutError& e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // Whatever the failure, the current folder is left as it was.
    QCOMPARE(QDir::currentPath(), before);
}

void MainWindowTest::settingsDialogBlocksTheMainWindow()
{
    Answer(WriteCapture());
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    bool wasModal = false;
    bool closed = false;
    // This timer runs inside the modal loop that Nastaven1 starts, so the dialog is already open.
    // The trigger below returns only after BitBtn1 has closed it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(form2_->isVisible());
        wasModal = QApplication::activeModalWidget() == form2_.get();
        // A click on "&Soubor" in the main window does not get through.
        ClickSoubor();
        QTest::mouseClick(form2_->BitBtn1, Qt::LeftButton);
        closed = !form2_->isVisible();
    });
    form1().Nastaven1->trigger();

    QVERIFY(wasModal);
    QVERIFY(closed);
    QVERIFY(!form2_->isVisible());
    // No request means the click on Soubor never reached the main window while the dialog was
    // open.
    QVERIFY(chooser_->requests.empty());
    QVERIFY(errors_->boxes().empty());
    // Now the same click runs the command.
    ClickSoubor();
    QCOMPARE(chooser_->requests.size(), size_t(1));
}

void MainWindowTest::konecClosesTheWindow()
{
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    form1().Konec1->trigger();
    // Konec leaves the window hidden and shows no error box.
    QVERIFY(!form1().isVisible());
    QVERIFY(errors_->boxes().empty());
}

void MainWindowTest::statusLineTellsWhatEachOutputGot()
{
    QVERIFY(form1().StatusLine);
    QCOMPARE(form1().StatusLine->parentWidget(), form1().statusBar());
    QVERIFY(form1().StatusLine->FullText().isEmpty());
    Answer(WriteCapture());
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());
    QCOMPARE(form1().StatusLine->FullText(),
             QStringLiteral("Pelkor.xkt: REGISTR.TXT: 1\u00A0úsek, 3\u00A0řádky; UE_RAM.NVR: 1\u00A0úsek, 4\u00A0řádky; "
                            "UE_RAM.TXT: nic nenalezeno."));
    // A cancelled choice leaves the last run's line.
    chooser_->answer.reset();
    form1().Soubor1->trigger();
    // The cancelled choice left the first run's report in place.
    QVERIFY(form1().StatusLine->FullText().startsWith(QStringLiteral("Pelkor.xkt: REGISTR.TXT")));
}

void MainWindowTest::statusLineSaysWhenNothingWasFound()
{
    const std::string input = *dir_ / "other.xkt";
    xkt::test::WriteWholeFile(input, Lines({1, 3, 6}));
    Answer(input);
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());
    QCOMPARE(form1().StatusLine->FullText(),
             QStringLiteral("other.xkt: nenalezen žádný úsek (3\u00A0řádky prohledány). Zkontrolujte značky v Nastavení."));
}

// From the choice to the end of a run the line names the run in progress, not the result
// of the one before, which would read as this one's.
void MainWindowTest::statusLineNamesTheRunInProgress()
{
    Answer(WriteCapture());
    form1().Soubor1->trigger();
    QVERIFY(form1().StatusLine->FullText().startsWith(QStringLiteral("Pelkor.xkt: REGISTR.TXT")));

    // A progress window that copies the status line when the count ends, which falls in the middle
    // of the second run.
    struct ProgressSeesStatus : TForm3 {
        using TForm3::TForm3;
        const xkt::ui::TwoLineLabel* line = nullptr;
        QString whenCounted;
        void SetMaximum(int32_t lineCount) override
        {
            TForm3::SetMaximum(lineCount);
            // `line` must be set before the run, and it is set just below.
            whenCounted = line->FullText();
        }
    };
    ProgressSeesStatus progress(&form1());
    progress.line = form1().StatusLine;
    form1().SetForms(form2_.get(), &progress);
    // A name with a space and non-ASCII letters checks that the status line names the input as it
    // is.
    const std::string other = *dir_ / "jiný záznam.xkt";
    xkt::test::WriteWholeFile(other, Lines({1, 3, 6}));
    Answer(other);
    form1().Soubor1->trigger();
    form1().SetForms(form2_.get(), form3_.get());

    QCOMPARE(progress.whenCounted, QStringLiteral("jiný záznam.xkt: probíhá analýza…"));
    QVERIFY(form1().StatusLine->FullText().startsWith(QStringLiteral("jiný záznam.xkt: nenalezen žádný úsek")));
}

void MainWindowTest::longStatusEndsItsSecondLineInAnEllipsis()
{
    // Long output names (or large counts) make a report that two lines cannot hold.
    form2_->Edit3->setText(QStringLiteral("VYPIS_VSECH_REGISTRU_RIDICI_JEDNOTKY.TXT"));
    form2_->Edit5->setText(QStringLiteral("OBSAH_PAMETI_NV_RAM_RIDICI_JEDNOTKY.NVR"));
    form2_->Edit8->setText(QStringLiteral("TEXTOVY_VYPIS_PAMETI_NV_RAM.TXT"));
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    Answer(WriteCapture());
    form1().Soubor1->trigger();
    QVERIFY(errors_->boxes().empty());

    const QString report = form1().StatusLine->FullText();
    QVERIFY2(report.endsWith(QStringLiteral("TEXTOVY_VYPIS_PAMETI_NV_RAM.TXT: nic nenalezeno.")), qPrintable(report));
    // The full report is kept in FullText, and the tooltip ends with it, however much of it the
    // label shows.
    QVERIFY(form1().StatusLine->toolTip().endsWith(report));
    // What is shown fits the line's two lines, not the top of a third, and says it goes on.
    const xkt::ui::TwoLineLabel& line = *form1().StatusLine;
    const QRect room = line.contentsRect();
    // Measures the shown text word-wrapped within the label's contents rectangle. Its height must
    // fit, with no part of a third line showing.
    const QRect needed = line.fontMetrics().boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.text());
    QVERIFY2(needed.height() <= room.height(), qPrintable(line.text()));
    QVERIFY2(line.text().endsWith(QChar(0x2026)), qPrintable(line.text()));
    // The first shown line must be the start of the report.
    QVERIFY(report.startsWith(line.text().section(u'\n', 0, 0)));
    // A wider window shows more of it.
    form1().resize(form1().width() * 3, form1().height());
    // Three times the width leaves room for the whole report. QTRY is used because the label is
    // laid out again through the event loop.
    QTRY_COMPARE(form1().StatusLine->text(), report);
}

void MainWindowTest::readOnlyOutputIsNamedInTheErrorBoxAndTheStatusLine()
{
    Answer(WriteCapture());
    const std::string registers = *dir_ / "REGISTR.TXT";
    xkt::test::WriteWholeFile(registers, "");
    QVERIFY(::chmod(registers.c_str(), 0444) == 0);

    form1().Soubor1->trigger();

    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(errors_->boxes().at(0).text, QStringLiteral("File access denied."));
    const QString folder = QDir(QFile::decodeName(dir_->path().c_str())).canonicalPath();
    // The informative text names the output's canonical full path and the system's own text for
    // EACCES.
    QCOMPARE(errors_->boxes().at(0).informativeText,
             QStringLiteral("Soubor: ") + folder + QStringLiteral("/REGISTR.TXT\nPříčina: ") +
                 QString::fromLocal8Bit(std::strerror(EACCES)));
    QCOMPARE(form1().StatusLine->FullText(),
             QStringLiteral("Pelkor.xkt: zastaveno na řádku 2 z 7 – File access denied: REGISTR.TXT."));
    // The wait cursor is taken back even when the run ends in an error.
    QVERIFY(!Busy());
}

void MainWindowTest::busyCursorFromTheChoiceToTheEndOfTheRun()
{
    struct ChooserSeesCursor final : xkt::ui::FileChooser {
        std::optional<xkt::ui::OpenFileChoice> answer;
        bool busyWhileChoosing = true;
        // Samples the cursor during the choice, then gives the prepared answer.
        std::optional<xkt::ui::OpenFileChoice> Choose(QWidget*, const xkt::ui::OpenFileRequest&) override
        {
            busyWhileChoosing = Busy();
            return answer;
        }
    };
    auto chooser = std::make_unique<ChooserSeesCursor>();
    ChooserSeesCursor& seen = *chooser;
    seen.answer = xkt::ui::OpenFileChoice{QFile::decodeName(WriteCapture().c_str()), QStringLiteral("Pelkor.xkt (*.xkt)")};
    form1().OpenDialog1->SetChooser(std::move(chooser));
    WatchedProgressWindow progress(&form1());
    form1().SetForms(form2_.get(), &progress);

    form1().Soubor1->trigger();

    QVERIFY(errors_->boxes().empty());
    // The wait cursor is not up while the user chooses. It starts only after the choice and lasts
    // until the run ends, as the next checks show.
    QVERIFY(!seen.busyWhileChoosing);
    QVERIFY(progress.busyThroughout);
    QCOMPARE(progress.DSProgress1->Position(), 7);
    QVERIFY(!Busy());
    form1().SetForms(form2_.get(), form3_.get());
}

// The closed dialog leaves a paint pending on the window; it is done before the count.
void MainWindowTest::windowIsRepaintedBeforeTheCount()
{
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    // Pending paints from showing the window are flushed first, so the counter sees only paints
    // that come later.
    QCoreApplication::processEvents();
    PaintCounter paints(form1().centralWidget());
    struct ChooserLeavesDamage final : xkt::ui::FileChooser {
        QWidget* damaged = nullptr;
        std::optional<xkt::ui::OpenFileChoice> answer;
        std::optional<xkt::ui::OpenFileChoice> Choose(QWidget*, const xkt::ui::OpenFileRequest&) override
        {
            // update() only schedules a paint, which happens when events are next processed.
            damaged->update();
            return answer;
        }
    };
    auto chooser = std::make_unique<ChooserLeavesDamage>();
    chooser->damaged = form1().centralWidget();
    chooser->answer = xkt::ui::OpenFileChoice{QFile::decodeName(WriteCapture().c_str()), QStringLiteral("Pelkor.xkt (*.xkt)")};
    form1().OpenDialog1->SetChooser(std::move(chooser));
    WatchedProgressWindow progress(&form1());
    progress.clientPaints = &paints;
    form1().SetForms(form2_.get(), &progress);

    form1().Soubor1->trigger();

    QVERIFY(errors_->boxes().empty());
    // The paint before the count, taken together with no timer firing after Show, shows that
    // events were processed once, between the choice and the run, and not during the run.
    QVERIFY2(progress.paintsWhenCounted > 0, "the window was not repainted before the count");
    QVERIFY2(!progress.firedDuringRun, "events were processed during the run");
    form1().SetForms(form2_.get(), form3_.get());
}

// A dropped capture gives the same bytes as xktcut-batch gives for a copy of it.
void MainWindowTest::droppedFileIsAnalysedAsTheBatchCommandDoes()
{
    const std::string sample = xkt::test::ReadWholeFile(XKT_SAMPLE_CAPTURE);
    QVERIFY(!sample.empty());
    xkt::test::TempDir batchDir;
    xkt::test::WriteWholeFile(*dir_ / "Pelkor.xkt", sample);
    xkt::test::WriteWholeFile(batchDir / "Pelkor.xkt", sample);

    QProcess batch;
    batch.setWorkingDirectory(QFile::decodeName(batchDir.path().c_str()));
    // The batch command runs with default settings on its own copy, in its own folder, so both
    // runs start from identical inputs.
    batch.start(QStringLiteral(XKT_BATCH_COMMAND), {QStringLiteral("--defaults"), QStringLiteral("Pelkor.xkt")});
    QVERIFY(batch.waitForFinished(30000));
    QCOMPARE(batch.exitCode(), 0);

    QVERIFY(Drop(form1(), {UrlOf(*dir_ / "Pelkor.xkt")}));
    // The drop's run may be delivered later through the event loop. A non-empty status line marks
    // its end.
    QTRY_VERIFY(!form1().StatusLine->FullText().isEmpty());
    QVERIFY(errors_->boxes().empty());
    QVERIFY(chooser_->requests.empty());  // no dialog
    int outputs = 0;
    for (const char* name : {"REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT"}) {
        // Each output must exist in both folders or in neither. Those that exist must match byte
        // for byte, and at least two of them must exist.
        QCOMPARE(xkt::test::PathExists(*dir_ / name), xkt::test::PathExists(batchDir / name));
        if (!xkt::test::PathExists(batchDir / name))
            continue;
        ++outputs;
        QCOMPARE(xkt::test::ReadWholeFile(*dir_ / name), xkt::test::ReadWholeFile(batchDir / name));
    }
    QVERIFY(outputs >= 2);
    QVERIFY(!form3_->isVisible());
    QCOMPARE(QDir::currentPath(), QDir(QFile::decodeName(dir_->path().c_str())).canonicalPath());
}

void MainWindowTest::droppedFilesRunInOrderAndBecomeTheDialogsProposal()
{
    xkt::test::TempDir second;
    const std::string first = WriteCapture("first.xkt");
    xkt::test::WriteWholeFile(second / "second.xkt", Lines({5, 6, 7}));

    // Two files are dropped at once. The check waits for the report of the second, which is the
    // last run.
    QVERIFY(Drop(form1(), {UrlOf(first), UrlOf(second / "second.xkt")}));
    QTRY_VERIFY(form1().StatusLine->FullText().startsWith(QStringLiteral("second.xkt: ")));
    QVERIFY(errors_->boxes().empty());
    // Each dropped file's outputs go beside it. first.xkt wrote into the test folder and
    // second.xkt into its own.
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "UE_RAM.NVR"), Lines({5, 6, 7}) + kSeparator);
    QCOMPARE(xkt::test::ReadWholeFile(second / "UE_RAM.NVR"), Lines({5, 6, 7}) + kSeparator);
    // second.xkt holds only the NV RAM lines, so no register output is made beside it.
    QVERIFY(!xkt::test::PathExists(second / "REGISTR.TXT"));
    // Both lines stay at hand in the tooltip.
    QVERIFY(form1().StatusLine->toolTip().startsWith(QStringLiteral("first.xkt: ")));
    // The dialog proposes the last file dropped, as after choosing it.
    form1().Soubor1->trigger();
    QCOMPARE(chooser_->requests.size(), size_t(1));
    QCOMPARE(chooser_->requests.at(0).fileName, QFile::decodeName((second / "second.xkt").c_str()));
}

// The output's first trim, at its later 0x1A, brings the earlier one within 128 bytes of
// the end; the second file's run must not cut there, which would take back the first
// file's section.
void MainWindowTest::aLaterDroppedFileNeverTrimsWhatAnEarlierOneWrote()
{
    // 200 filler bytes with the 0x1A byte at offsets 60 and 80. Cutting at 80 leaves the byte at
    // 60 within 128 bytes of the new end.
    std::string earlier(200, 'o');
    earlier[60] = '\x1A';
    earlier[80] = '\x1A';
    xkt::test::WriteWholeFile(*dir_ / "UE_RAM.NVR", earlier);
    const std::string dump = "UE-1\r\nEND\r\n";
    xkt::test::WriteWholeFile(*dir_ / "a.xkt", dump);
    xkt::test::WriteWholeFile(*dir_ / "b.xkt", dump);

    QVERIFY(Drop(form1(), {UrlOf(*dir_ / "a.xkt"), UrlOf(*dir_ / "b.xkt")}));
    QTRY_VERIFY(form1().StatusLine->FullText().startsWith(QStringLiteral("b.xkt: ")));
    QVERIFY(errors_->boxes().empty());
    // Only the first 80 bytes of the old content stay. Each file's section follows with its
    // separator, and the first file's section is not cut back.
    QCOMPARE(xkt::test::ReadWholeFile(*dir_ / "UE_RAM.NVR"), earlier.substr(0, 80) + dump + kSeparator + dump + kSeparator);
}

void MainWindowTest::onlyLocalFilesAreTakenFromADrop()
{
    // A remote URL is refused, and so is an empty list.
    QVERIFY(!Drop(form1(), {QUrl(QStringLiteral("https://example.org/Pelkor.xkt"))}));
    QVERIFY(!Drop(form1(), {}));
    // Anything the drops queued is allowed to run, so the empty status line proves that no run
    // started.
    QCoreApplication::processEvents();
    QVERIFY(form1().StatusLine->FullText().isEmpty());
    QVERIFY(errors_->boxes().empty());
}

XKT_SHELL_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
