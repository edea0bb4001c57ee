#include "Unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>

#include "Analysis.h"
#include "Application.h"
#include "CurrentFolder.h"
#include "FileChooser.h"
#include "ErrorBox.h"
#include "InOutError.h"
#include "RunStatus.h"
#include "SectionTally.h"
#include "SettingsLocation.h"
#include "SystemErrors.h"
#include "TColor.h"
#include "TwoLineLabel.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// The main window's empty client area, in the grey-text colour: the palette's disabled text
// colour, the role that Qt's own Windows theme fills from that system colour. Looked up at
// every paint, so that it follows a change of the colour scheme.
class GrayTextArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), xkt::ResolveColor(xkt::clGrayText, palette()));
    }
};

// How long the window system gets, once a dialog has closed, to tell the window what to
// repaint where the dialog was. The window manager removes the dialog's frame in its own
// time; its expose events come within a few event rounds.
constexpr int kSettleMs = 100;

// The wait cursor over every window of the program while it lives.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Whether a settings file is there for the dialog to load (looked at, not read). Without
// a home folder there is none, and the run goes on: only the dialog reports that.
bool StoredSettingsExist()
{
    try {
        const std::string file = xkt::SettingsFileToRead(xkt::SettingsFilePath());
        return QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(file)));
    } catch (const std::exception&) {
        return false;
    }
}

// The local files among `urls`, in their order.
QStringList LocalFiles(const QList<QUrl>& urls)
{
    QStringList files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    }
    return files;
}

}  // namespace

namespace xkt::ui {

QSize ClientSizeFor(QSize outer, QMargins margins)
{
    return QSize(std::max(0, outer.width() - margins.left() - margins.right()),
                 std::max(0, outer.height() - margins.top() - margins.bottom()));
}

// A name as the core takes it: UTF-8 on Windows (the core's Win32 layer widens it), the
// file system's encoding elsewhere.
static std::string CoreFileName(const QString& name)
{
#ifdef Q_OS_WIN
    return name.toUtf8().toStdString();
#else
    return QFile::encodeName(name).toStdString();
#endif
}

void ChangeCurrentDirectory(const QString& folder)
{
    xkt::EnterFolder(CoreFileName(folder));
}

}  // namespace xkt::ui

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("XKT Filtr"));
    createMenus();
    createClientArea();
    createStatusLine();
    setAcceptDrops(true);
    OpenDialog1 = std::make_unique<xkt::ui::TOpenDialog>();
    // The size that gives the layout's outer size within the frame it was drawn for; the
    // first showing corrects it when the window manager's frame is known by then.
    resize(xkt::ui::ClientSizeFor(xkt::ui::kMainWindowOuterSize, xkt::ui::kTypicalFrameMargins));
}

TForm1::~TForm1() = default;

void TForm1::SetForms(TForm2* settingsDialog, TForm3* progressWindow)
{
    Form2 = settingsDialog;
    Form3 = progressWindow;
}

void TForm1::createMenus()
{
    MainMenu1 = new QMenuBar(this);
    // The bar belongs to the window (its size counts in the window's), not to a desktop's
    // global menu.
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);

    // The commands sit directly in the bar; their letters are the bar's Alt mnemonics.
    Soubor1 = MainMenu1->addAction(QStringLiteral("&Soubor"));
    Nastaven1 = MainMenu1->addAction(QStringLiteral("&Nastavení"));
    Konec1 = MainMenu1->addAction(QStringLiteral("&Konec"));

    connect(Soubor1, &QAction::triggered, this, [this] { xkt::ui::RunCommand([this] { Soubor1Click(); }); });
    connect(Nastaven1, &QAction::triggered, this, [this] { xkt::ui::RunCommand([this] { Nastaven1Click(); }); });
    connect(Konec1, &QAction::triggered, this, [this] { xkt::ui::RunCommand([this] { Konec1Click(); }); });
}

void TForm1::createClientArea()
{
    setCentralWidget(new GrayTextArea(this));
}

void TForm1::createStatusLine()
{
    // A widget of the bar, not a temporary message: hovering over the menu would clear that.
    // Two lines, so that a report on three outputs fits the window's width; a longer one
    // ends in an ellipsis, and its tooltip holds it whole.
    StatusLine = new xkt::ui::TwoLineLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setMinimumWidth(1);
    statusBar()->addWidget(StatusLine, 1);
}

xkt::ProgressReporter& TForm1::Progress()
{
    static xkt::NullProgressReporter nobody;
    return Form3 ? static_cast<xkt::ProgressReporter&>(*Form3) : nobody;
}

void TForm1::Soubor1Click()
{
    xkt::ProgressReporter& progress = Progress();
    statusHistory_.clear();
    // The progress window is hidden at the end of the command however it ends: after an
    // error a window frozen at the position reached would only look like a run in progress.
    try {
        xkt::ui::ChangeCurrentDirectory(QCoreApplication::applicationDirPath());
        xkt::WrittenEnds writtenEnds;
        if (OpenDialog1->Execute(this))
            AnalyseChosenFile(OpenDialog1->FileName(), progress, writtenEnds);
    } catch (...) {
        progress.Close();
        throw;
    }
    progress.Close();
}

void TForm1::AnalyseFiles(const QStringList& files)
{
    xkt::ProgressReporter& progress = Progress();
    statusHistory_.clear();
    xkt::WrittenEnds writtenEnds;  // no file's run trims what an earlier one wrote
    qsizetype next = 0;
    try {
        for (const QString& file : files) {
            xkt::ui::ChangeCurrentDirectory(QCoreApplication::applicationDirPath());
            OpenDialog1->Accept(file);
            ++next;  // from here on, this file's own line tells how it ended
            AnalyseChosenFile(OpenDialog1->FileName(), progress, writtenEnds);
        }
    } catch (...) {
        progress.Close();
        // The error box names the file that failed; the line says which ones were left.
        QStringList left;
        for (const QString& file : files.mid(next))
            left << QFileInfo(file).fileName();
        if (!left.isEmpty() && !statusHistory_.isEmpty())
            ShowStatus(statusHistory_.takeLast() + xkt::ui::NotAnalysedText(left));
        throw;
    }
    progress.Close();
}

void TForm1::OpenFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, files] {
        // Waiting for the window system before a run handles such calls too.
        if (analysing_) {
            pendingFiles_ += files;
            return;
        }
        xkt::ui::RunCommand([&] { AnalyseFiles(files); });
    });
}

void TForm1::AnalyseChosenFile(const QString& input, xkt::ProgressReporter& progress,
                               xkt::WrittenEnds& writtenEnds)
{
    const BusyCursor busy;
    analysing_ = true;
    // Until this run ends, the line must not show the previous one's result as its own.
    StatusLine->SetFullText(xkt::ui::RunStartedText(QFileInfo(input).fileName()));
    FinishPendingRepaints();

    const xkt::ExtractionSettings settings = Form2 ? Form2->Settings() : xkt::ExtractionSettings::Defaults();
    xkt::SectionTally tally;
    xkt::ui::ProgressTap tap(progress);
    xkt::ui::RunOutcome outcome;
    outcome.inputName = QFileInfo(input).fileName();
    outcome.settings = &settings;
    outcome.tally = &tally;
    outcome.progress = &tap;
    outcome.storedSettingsNotLoaded = Form2 && !Form2->ShownSinceStart() && StoredSettingsExist();
    // Files dropped meanwhile follow once the command is over, also after an error.
    auto finish = [&] {
        ShowStatus(xkt::ui::RunStatusText(outcome));
        analysing_ = false;
        OpenFiles(std::exchange(pendingFiles_, {}));
    };
    try {
        // Relative output names resolve beside the input.
        xkt::ui::ChangeCurrentDirectory(QFileInfo(input).absolutePath());
        xkt::RunAnalysis(xkt::ui::CoreFileName(input), settings, tap, &tally, &writtenEnds);
    } catch (...) {
        const xkt::ui::ErrorDescription error = xkt::ui::DescribeCurrentException();
        outcome.failed = true;
        outcome.failure = error.message;
        if (error.concernsFile && !error.fileName.isEmpty() && error.fileName != QFileInfo(input).absoluteFilePath())
            outcome.failure += QStringLiteral(": ") + QFileInfo(error.fileName).fileName();
        finish();
        throw;
    }
    finish();
}

void TForm1::FinishPendingRepaints()
{
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TForm1::ShowStatus(const QString& text)
{
    statusHistory_ << text;
    StatusLine->SetFullText(text);
    StatusLine->setToolTip(statusHistory_.join(u'\n'));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !LocalFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData()->urls());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The run waits until the drop is over: the dragging program is told at once.
    OpenFiles(files);
}

void TForm1::Nastaven1Click()
{
    if (Form2)
        Form2->exec();
}

void TForm1::Konec1Click()
{
    close();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        CentreOnScreen();
    }
}

// At its first showing the window is centred on the screen with its outer size, whatever
// place it had before, by the frame the window manager announces for it. Where none is
// announced, the size is that for the frame the layout was drawn in; once the window manager
// has framed the window, size and place are set again with its real frame.
void TForm1::CentreOnScreen()
{
    const QMargins expected = xkt::ui::ExpectedFrameMargins(this);
    resize(xkt::ui::ClientSizeFor(xkt::ui::kMainWindowOuterSize,
                                  expected.isNull() ? xkt::ui::kTypicalFrameMargins : expected));
    if (const QScreen* target = screen())
        xkt::ui::MoveFrameTo(this, xkt::ui::CentredTopLeft(target->geometry(), xkt::ui::kMainWindowOuterSize),
                             expected);
    // Once framed, again with the real frame; true when the window stands so already.
    xkt::ui::WhenFramed(this, [this](QMargins margins) {
        if (isMaximized() || isFullScreen())
            return true;
        const QSize client = xkt::ui::ClientSizeFor(xkt::ui::kMainWindowOuterSize, margins);
        bool placed = size() == client;
        if (!placed)
            resize(client);
        if (const QScreen* target = screen()) {
            const QPoint topLeft = xkt::ui::CentredTopLeft(target->geometry(), xkt::ui::kMainWindowOuterSize);
            placed = xkt::ui::PlaceFrameAt(this, topLeft) && placed;
        }
        return placed;
    });
}
