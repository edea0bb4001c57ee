#include "Unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "Analysis.h"
#include "Application.h"
#include "FileChooser.h"
#include "InOutError.h"
#include "SystemErrors.h"
#include "TColor.h"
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

}  // namespace

namespace xkt::ui {

QSize ClientSizeFor(QSize outer, QMargins margins)
{
    return QSize(std::max(0, outer.width() - margins.left() - margins.right()),
                 std::max(0, outer.height() - margins.top() - margins.bottom()));
}

void ChangeCurrentDirectory(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (name.contains('\0'))
        throw EInOutError(ioerr::kInvalidName, name.toStdString());
    if (::chdir(name.constData()) != 0) {
        const int err = errno;
        ThrowSystemError(err, name.toStdString());
    }
}

}  // namespace xkt::ui

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("XKT Filtr"));
    createMenus();
    createClientArea();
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

void TForm1::Soubor1Click()
{
    xkt::NullProgressReporter nobody;
    xkt::ProgressReporter& progress = Form3 ? static_cast<xkt::ProgressReporter&>(*Form3) : nobody;
    // The progress window is hidden at the end of the command however it ends: after an
    // error a window frozen at the position reached would only look like a run in progress.
    try {
        xkt::ui::ChangeCurrentDirectory(QCoreApplication::applicationDirPath());
        if (OpenDialog1->Execute(this)) {
            const QString input = OpenDialog1->FileName();
            // Relative output names resolve beside the input.
            xkt::ui::ChangeCurrentDirectory(QFileInfo(input).absolutePath());
            const xkt::ExtractionSettings settings =
                Form2 ? Form2->Settings() : xkt::ExtractionSettings::Defaults();
            xkt::RunAnalysis(QFile::encodeName(input).toStdString(), settings, progress);
        }
    } catch (...) {
        progress.Close();
        throw;
    }
    progress.Close();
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
// place it had before.
void TForm1::CentreOnScreen()
{
    QMargins frame = xkt::ui::kTypicalFrameMargins;
    if (const QWindow* handle = windowHandle()) {
        if (!handle->frameMargins().isNull())
            frame = handle->frameMargins();
    }
    if (!isMaximized() && !isFullScreen())
        resize(xkt::ui::ClientSizeFor(xkt::ui::kMainWindowOuterSize, frame));
    if (const QScreen* target = screen())
        move(xkt::ui::CentredTopLeft(target->geometry(), size().grownBy(frame)));
}
