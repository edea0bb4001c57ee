// The application object and the program's life: the title, the one place where errors are
// reported, start-up and shutdown with the settings file.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "InOutError.h"
#include "Program.h"
#include "SettingsLocation.h"
#include "ShellTestSupport.h"
#include "SpinEdit.h"
#include "TempDir.h"
#include "TwoLineLabel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// Throws from its event handler what the test asks for.
class Thrower : public QObject {
public:
    // Each kind names one thing thrown when a QEvent::User event arrives.
    enum class Kind { Standard, EndsInFullStop, InOut, InOutOfAFile, NotAnException };
    explicit Thrower(Kind kind) : kind_(kind) {}

    bool event(QEvent* event) override
    {
        // Every other event is handled as usual; every kind throws, so the return after the switch
        // is reached only for a value outside the enum.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        switch (kind_) {
        case Kind::Standard: throw std::runtime_error("Something failed");
        case Kind::EndsInFullStop: throw std::runtime_error("Ends here.");
        case Kind::InOut: throw xkt::EInOutError(32);
        case Kind::InOutOfAFile: throw xkt::EInOutError(5, "/data/REGISTR.TXT", "Permission denied");
        case Kind::NotAnException: throw 42;
        }
        return true;
    }

private:
    Kind kind_;
};

// Bytes, inode and modification time together, so a file rewritten with the same bytes can still
// be told apart from one left untouched.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    timespec modified{};
};

FileState StateOf(const std::string& path)
{
    struct stat st {};
    // A missing file gives empty bytes, inode 0 and zero time.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {xkt::test::ReadWholeFile(path), st.st_ino, st.st_mtim};
}

// timespec has no ==.
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Closes the main window the way its title bar's close button does.
void CloseByTitleBar(TForm1& form1) { form1.windowHandle()->close(); }

// Gives up on a program that does not end, so that a fault fails the test instead of
// hanging it; the program's own exit code is 0 either way, so the guard remembers whether it
// had to step in. Stopped when it goes out of scope.
class EndIfStillRunning {
public:
    EndIfStillRunning()
    {
        timer_.setSingleShot(true);
        // fired_ is set before exit(99) leaves the event loop, so fired() tells the test that the
        // guard ended the run.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            QCoreApplication::exit(99);
        });
        timer_.start(20000);
    }
    bool fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

}  // namespace

// Lets QTest::addColumn and QFETCH carry Thrower::Kind.
Q_DECLARE_METATYPE(Thrower::Kind)

class ApplicationShellTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void takesItsTitleFromTheProgramFile();
    void givesEveryWindowTheProgramIcon();
    void reportsWhatEscapesAnEventHandler_data();
    void reportsWhatEscapesAnEventHandler();
    void goesOnAfterAnErrorInAPostedEvent();
    void errorBoxIsCriticalWithOneOkButton();

    void createsAndDestroysTheWindowsInOrder();
    void quittingWithoutTheDialogLeavesTheSettingsFileUntouched();
    void editedSettingsAreSavedOnceWhenTheMainWindowIsClosed();
    void unwritableSettingsAreReportedOnClosingAndAtTheEnd();
    void windowedProgramHasNoStandardOutput();
    void filesFromTheCommandLine_data();
    void filesFromTheCommandLine();
    void filesGivenAtStartAreAnalysedInOrderUntilAnError();

private:
    std::string iniPath_;
    std::unique_ptr<xkt::test::ErrorBoxRecorder> errors_;
};

void ApplicationShellTest::init()
{
    // Each test starts from the real settings path and a fresh recorder, so boxes from one test
    // never count in the next.
    iniPath_ = xkt::SettingsFilePath();
    errors_ = std::make_unique<xkt::test::ErrorBoxRecorder>();
}

void ApplicationShellTest::cleanup()
{
    // The recorder goes first; then the file is made writable again, since one test sets it to
    // 0444, and deleted, so the next test starts without one.
    errors_.reset();
    ::chmod(iniPath_.c_str(), 0644);
    QFile::remove(QFile::decodeName(iniPath_.c_str()));
}

void ApplicationShellTest::takesItsTitleFromTheProgramFile()
{
    // The title is the program file's base name with only its first letter capital:
    // "/usr/bin/XKTCut" gives "Xktcut". The display name and ApplicationTitle must equal the title
    // made from this test's own program file.
    QCOMPARE(xkt::ui::ApplicationTitleFor(QStringLiteral("/usr/bin/XKTCut")), QStringLiteral("Xktcut"));
    const QString own = xkt::ui::ApplicationTitleFor(QCoreApplication::applicationFilePath());
    QCOMPARE(QGuiApplication::applicationDisplayName(), own);
    QCOMPARE(xkt::ui::ApplicationTitle(), own);
    // The windows keep their own titles: no display name is appended to them.
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    QCOMPARE(form1.windowHandle()->title(), QStringLiteral("XKT Filtr"));
}

void ApplicationShellTest::givesEveryWindowTheProgramIcon()
{
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    // The application icon carries these four sizes, and a new main window takes the same icon.
    for (const int size : {16, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    TForm1 form1;
    QCOMPARE(form1.windowIcon().availableSizes(), sizes);
}

void ApplicationShellTest::reportsWhatEscapesAnEventHandler_data()
{
    QTest::addColumn<Thrower::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informativeText");
    // A full stop is appended even after one that is already there. EInOutError 32 gives "I/O
    // error 32.", and code 5 with a file and a reason gives "File access denied." with both in the
    // informative text. A thrown int gives "Unknown error.".
    QTest::newRow("message gets a full stop") << Thrower::Kind::Standard << "Something failed." << "";
    QTest::newRow("a full stop is added to one already there") << Thrower::Kind::EndsInFullStop << "Ends here.." << "";
    QTest::newRow("file error of no file") << Thrower::Kind::InOut << "I/O error 32." << "";
    QTest::newRow("file error names its file and reason")
        << Thrower::Kind::InOutOfAFile << "File access denied."
        << QStringLiteral("Soubor: /data/REGISTR.TXT\nPříčina: Permission denied");
    QTest::newRow("not an exception class") << Thrower::Kind::NotAnException << "Unknown error." << "";
}

void ApplicationShellTest::reportsWhatEscapesAnEventHandler()
{
    QFETCH(Thrower::Kind, kind);
    QFETCH(QString, text);
    Thrower receiver(kind);
    QEvent event(QEvent::User);
    // sendEvent delivers at once, so exactly one box, titled with the application title, must be
    // recorded by the time it returns.
    QCoreApplication::sendEvent(&receiver, &event);
    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(errors_->boxes().at(0).text, text);
    QTEST(errors_->boxes().at(0).informativeText, "informativeText");
    QCOMPARE(errors_->boxes().at(0).title, xkt::ui::ApplicationTitle());
}

void ApplicationShellTest::goesOnAfterAnErrorInAPostedEvent()
{
    Thrower first(Thrower::Kind::Standard);
    Thrower second(Thrower::Kind::InOut);
    QCoreApplication::postEvent(&first, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&second, new QEvent(QEvent::User));
    // Both events are delivered here in posting order; the first one's throw must not stop the
    // second, so two boxes follow in that order.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(errors_->boxes().size(), size_t(2));
    QCOMPARE(errors_->boxes().at(0).text, QStringLiteral("Something failed."));
    QCOMPARE(errors_->boxes().at(1).text, QStringLiteral("I/O error 32."));
}

void ApplicationShellTest::errorBoxIsCriticalWithOneOkButton()
{
    errors_.reset();  // the real box this time
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QMessageBox::StandardButton okRole = QMessageBox::NoButton;
    bool found = false;
    QStringList cutLines;  // what shows that informative lines were wrapped
    // Runs from the event loop the box opens while sendEvent below is still inside it; it reads
    // the box's contents and then closes it.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // Not found as the modal window: close whatever box there is, so the test ends.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(window))
                    other->done(0);
            return;
        }
        found = true;
        title = box->windowTitle();
        text = box->text();
        informative = box->informativeText();
        icon = box->icon();
        buttons = box->buttons();
        // The role is taken only when there is exactly one button.
        okRole = buttons.size() == 1 ? box->standardButton(buttons.first()) : QMessageBox::NoButton;
        // The file's path and the reason each stand on one line, not wrapped to the width
        // of the short message above them.
        if (const auto* details = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            // lines is 2, one for the path and one for the reason. The label's height divided by
            // its line spacing gives the lines it shows: 40 px at 16 px per line gives 2. More
            // than lines means the text was wrapped.
            const qsizetype lines = informative.count(u'\n') + 1;
            const int shownLines = details->contentsRect().height() / QFontMetrics(details->font()).lineSpacing();
            if (shownLines > lines)
                cutLines << QStringLiteral("%1 lines shown for %2 in %3 px")
                                .arg(shownLines).arg(lines).arg(details->contentsRect().width());
        } else {
            cutLines << QStringLiteral("(no informative label)");
        }
        // Closing the box ends its loop, so sendEvent returns and the checks below run.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    });
    Thrower receiver(Thrower::Kind::InOutOfAFile);
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);

    QVERIFY(found);
    QCOMPARE(title, xkt::ui::ApplicationTitle());
    QCOMPARE(text, QStringLiteral("File access denied."));
    QCOMPARE(informative, QStringLiteral("Soubor: /data/REGISTR.TXT\nPříčina: Permission denied"));
    QVERIFY2(cutLines.isEmpty(), qPrintable(cutLines.join(u'|')));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(okRole, QMessageBox::Ok);
    QVERIFY(!QApplication::activeModalWidget());
}

void ApplicationShellTest::createsAndDestroysTheWindowsInOrder()
{
    QStringList destroyed;
    bool hiddenAtStart = false;
    bool shownAtStart = false;
    bool createdInOrder = false;
    EndIfStillRunning guard;
    // RunProgram runs the whole program, calls this with its three forms and returns the exit code
    // once the program ends.
    const int code = xkt::ui::RunProgram([&](TForm1& form1, TForm2& form2, TForm3& form3) {
        shownAtStart = form1.isVisible();
        hiddenAtStart = !form2.isVisible() && !form3.isVisible();
        // The main window existed before the other two, which were made in this order.
        const QObjectList children = form1.children();
        // form2 and form3 are children of form1, listed in the order they were added.
        createdInOrder = children.indexOf(&form2) >= 0 && children.indexOf(&form2) < children.indexOf(&form3);
        for (QObject* form : {static_cast<QObject*>(&form1), static_cast<QObject*>(&form2), static_cast<QObject*>(&form3)})
            connect(form, &QObject::destroyed, this, [&destroyed](QObject* gone) { destroyed << gone->objectName(); });
        CloseByTitleBar(form1);
    });
    QCOMPARE(code, 0);
    QVERIFY2(!guard.fired(), "the program did not end by itself");
    QVERIFY(shownAtStart);
    QVERIFY(hiddenAtStart);
    QVERIFY(createdInOrder);
    QCOMPARE(destroyed, QStringList({QStringLiteral("Form3"), QStringLiteral("Form2"), QStringLiteral("Form1")}));
    QVERIFY(errors_->boxes().empty());
}

void ApplicationShellTest::quittingWithoutTheDialogLeavesTheSettingsFileUntouched()
{
    xkt::test::WriteWholeFile(iniPath_, "[ValueSave]\r\nSpinEdit1_Value=7\r\n");
    // A fixed old time, so any write during the run, even of the same bytes, would show as a newer
    // time; the inode would show a file replaced by another.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, iniPath_.c_str(), past, 0) == 0);
    const FileState before = StateOf(iniPath_);

    EndIfStillRunning guard;
    // Konec1 ends the program without the settings dialog ever opening.
    QCOMPARE(xkt::ui::RunProgram([](TForm1& form1, TForm2&, TForm3&) { form1.Konec1->trigger(); }), 0);
    QVERIFY2(!guard.fired(), "the program did not end by itself");

    const FileState after = StateOf(iniPath_);
    QCOMPARE(after.bytes, before.bytes);
    QCOMPARE(after.inode, before.inode);
    QVERIFY(SameTime(after.modified, before.modified));
    QVERIFY(errors_->boxes().empty());
}

void ApplicationShellTest::editedSettingsAreSavedOnceWhenTheMainWindowIsClosed()
{
    FileState afterDialog;
    EndIfStillRunning guard;
    const int code = xkt::ui::RunProgram([&](TForm1& form1, TForm2& form2, TForm3&) {
        // Posted before the dialog opens and run inside its modal loop: it sets two fields and
        // clicks BitBtn1, which closes the dialog.
        QTimer::singleShot(0, &form2, [&form2] {
            form2.SpinEdit7->setValue(-5);
            form2.Edit1->setText(QStringLiteral("START"));
            form2.BitBtn1->click();
        });
        form1.Nastaven1->trigger();
        // Nastaven1's trigger returns once the dialog has closed, so this snapshot holds what the
        // dialog's closing wrote.
        afterDialog = StateOf(iniPath_);
        CloseByTitleBar(form1);
    });
    QCOMPARE(code, 0);
    QVERIFY2(!guard.fired(), "the program did not end by itself");
    QVERIFY(errors_->boxes().empty());

    // The dialog's closing wrote the file; the end of the program did not write it again.
    QVERIFY(afterDialog.bytes.find("SpinEdit7_Value=-5\r\n") != std::string::npos);
    QVERIFY(afterDialog.bytes.find("Edit1_Text=START\r\n") != std::string::npos);
    QVERIFY(afterDialog.bytes.find("Visible=0\r\n") != std::string::npos);
    const FileState atEnd = StateOf(iniPath_);
    QCOMPARE(atEnd.bytes, afterDialog.bytes);
    QCOMPARE(atEnd.inode, afterDialog.inode);
    QVERIFY(SameTime(atEnd.modified, afterDialog.modified));
}

void ApplicationShellTest::unwritableSettingsAreReportedOnClosingAndAtTheEnd()
{
    xkt::test::WriteWholeFile(iniPath_, "[ValueSave]\r\nSpinEdit1_Value=7\r\n");
    // The file is made read-only, so each save must fail and be reported.
    QVERIFY(::chmod(iniPath_.c_str(), 0444) == 0);
    const FileState before = StateOf(iniPath_);

    EndIfStillRunning guard;
    size_t boxesAfterDialog = 0;
    const int code = xkt::ui::RunProgram([&](TForm1& form1, TForm2& form2, TForm3&) {
        QTimer::singleShot(0, &form2, [&form2] { form2.BitBtn1->click(); });
        form1.Nastaven1->trigger();
        boxesAfterDialog = errors_->boxes().size();
        CloseByTitleBar(form1);
    });
    QCOMPARE(code, 0);
    QVERIFY2(!guard.fired(), "the program did not end by itself");
    // One box comes from the dialog's closing and a second from the end of the program, both with
    // the same text, and the file keeps its bytes.
    QCOMPARE(boxesAfterDialog, size_t(1));
    QCOMPARE(errors_->boxes().size(), size_t(2));
    for (const xkt::test::ErrorBoxRecorder::Box& box : errors_->boxes()) {
        QCOMPARE(box.text, QStringLiteral("Unable to write to XKTCut.ini."));
        QCOMPARE(box.title, xkt::ui::ApplicationTitle());
    }
    QCOMPARE(StateOf(iniPath_).bytes, before.bytes);
}

void ApplicationShellTest::windowedProgramHasNoStandardOutput()
{
    // A capture whose second line starts the register listing, the section that a cleared
    // output name would send to the standard output.
    xkt::test::TempDir dir;
    const std::string input = dir / "Pelkor.xkt";
    xkt::test::WriteWholeFile(input, "plain\r\nR01 register dump:  CALL - REGISTER\r\nR02/ end\r\n");
    // The temporary folder is current while the program runs, and the old one comes back when cwd
    // goes out of scope.
    xkt::test::ScopedCurrentDir cwd(dir.path());
    auto chooser = std::make_shared<xkt::test::FakeChooser::Log>();
    // The fake chooser answers the open-file request with the capture and a matching filter, and
    // requests records each request.
    chooser->answer = xkt::ui::OpenFileChoice{QFile::decodeName(input.c_str()), QStringLiteral("Pelkor.xkt (*.xkt)")};

    EndIfStillRunning guard;
    const int code = xkt::ui::RunProgram([&](TForm1& form1, TForm2& form2, TForm3& form3) {
        form1.OpenDialog1->SetChooser(std::make_unique<xkt::test::FakeChooser>(chooser));
        form2.Edit3->clear();
        // Soubor1 asks the chooser for a file and analyses it with Edit3 empty; form3 must stay
        // hidden, and the one error box is checked below.
        form1.Soubor1->trigger();
        QVERIFY(!form3.isVisible());
        CloseByTitleBar(form1);
    });
    QCOMPARE(code, 0);
    QVERIFY2(!guard.fired(), "the program did not end by itself");
    QCOMPARE(chooser->requests.size(), size_t(1));
    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(errors_->boxes().at(0).text, QStringLiteral("I/O error 105."));
    QCOMPARE(errors_->boxes().at(0).informativeText, QStringLiteral("Soubor: (prázdný název souboru)"));
}

void ApplicationShellTest::filesFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    const QString here = QDir::currentPath();
    // Relative arguments are joined to the current folder in the given order, a file URL becomes
    // its local path with %20 decoded, and an empty argument is dropped.
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("relative, in order")
        << QStringList{"b.xkt", "sub/a.vyr"} << QStringList{here + "/b.xkt", here + "/sub/a.vyr"};
    QTest::newRow("absolute") << QStringList{"/data/Pelkor.xkt"} << QStringList{"/data/Pelkor.xkt"};
    QTest::newRow("file URL") << QStringList{"file:///data/a%20b.xkt"} << QStringList{"/data/a b.xkt"};
    QTest::newRow("empty argument skipped") << QStringList{""} << QStringList();
}

void ApplicationShellTest::filesFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QTEST(xkt::ui::FilesFromArguments(arguments), "files");
}

// "XKTCut A B C" analyses A, then stops at B, which does not exist: C is left alone.
void ApplicationShellTest::filesGivenAtStartAreAnalysedInOrderUntilAnError()
{
    // Separate folders: REGISTR.TXT in the first shows that a.xkt was analysed, and its absence
    // from the second shows that c.xkt was not.
    xkt::test::TempDir first, third;
    const std::string capture = "plain\r\nR01 register dump:  CALL - REGISTER\r\nR02/ end\r\n";
    xkt::test::WriteWholeFile(first / "a.xkt", capture);
    xkt::test::WriteWholeFile(third / "c.xkt", capture);
    const QString missing = QFile::decodeName((first / "missing.xkt").c_str());
    const QStringList files{QFile::decodeName((first / "a.xkt").c_str()), missing,
                            QFile::decodeName((third / "c.xkt").c_str())};

    EndIfStillRunning guard;
    QString status;
    QTimer poll;  // never blocks: it may fire while a run waits for its window to settle
    // files goes to RunProgram as the files named at start; the callback only sets up the poll.
    const int code = xkt::ui::RunProgram(
        [&](TForm1& form1, TForm2&, TForm3&) {
            // Every 20 ms until the first error box appears; then the status line is read and
            // Konec1 ends the program.
            QObject::connect(&poll, &QTimer::timeout, &form1, [&] {
                if (errors_->boxes().empty())
                    return;
                poll.stop();
                status = form1.StatusLine->FullText();
                form1.Konec1->trigger();
            });
            poll.start(20);
        },
        files);
    QCOMPARE(code, 0);
    QVERIFY(!guard.fired());
    // a.xkt's output is the register line followed by a line of 70 dashes, both ending in CR LF.
    QCOMPARE(xkt::test::ReadWholeFile(first / "REGISTR.TXT"),
             std::string("R01 register dump:  CALL - REGISTER\r\n") + std::string(70, '-') + "\r\n");
    QVERIFY(!xkt::test::PathExists(third / "REGISTR.TXT"));
    QCOMPARE(errors_->boxes().size(), size_t(1));
    QCOMPARE(errors_->boxes().at(0).text, QStringLiteral("File not found."));
    // The informative text starts with the missing file's full path on its own line.
    QVERIFY2(errors_->boxes().at(0).informativeText.startsWith(QStringLiteral("Soubor: ") + missing + u'\n'),
             qPrintable(errors_->boxes().at(0).informativeText));
    QVERIFY2(status.startsWith(QStringLiteral("missing.xkt: zastaveno před analýzou")), qPrintable(status));
    // The line also says which files the error left unanalysed.
    QVERIFY2(status.endsWith(QStringLiteral(" Nezpracováno: c.xkt.")), qPrintable(status));
}

XKT_SHELL_TEST_MAIN(ApplicationShellTest)
#include "ApplicationShellTest.moc"
