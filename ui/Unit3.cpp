#include "Unit3.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "ScreenPlacement.h"
#include "TColor.h"
#include "dsprogrs.h"

namespace {

// Longest wait for the window system to put the window on screen.
constexpr int kExposeWaitMs = 1500;


}  // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral(" Probíhá analýza . . ."));
    setFixedSize(292, 35);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, xkt::ResolveColor(xkt::clBtnFace, colors));
    setPalette(colors);
    createControls();
}

void TForm3::createControls()
{
    DSProgress1 = new TDSProgress(this);
    DSProgress1->setGeometry(16, 8, 257, 17);
    DSProgress1->setMax(100);
    DSProgress1->setPosition(0);
    DSProgress1->setProgressColor(xkt::clBlue);
    DSProgress1->setCaption(QStringLiteral("Analyzováno - "));

    // 8 points at 96 dots per inch: a character height of 11 pixels, kept in proportion to
    // the bar whatever the screen's logical resolution.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    DSProgress1->setFont(font);
    // The text colour is the control's own; its background still follows the window.
    QPalette text = DSProgress1->palette();
    text.setColor(QPalette::WindowText, xkt::ResolveColor(xkt::clWhite, text));
    DSProgress1->setPalette(text);
}

void TForm3::SetMaximum(int32_t lineCount)
{
    DSProgress1->setMax(lineCount);
}

void TForm3::Show()
{
    if (!centred_) {
        CentreOnScreen();
        centred_ = true;
    }
    show();
    raise();
    activateWindow();
    WaitUntilExposed();
}

void TForm3::SetPosition(int32_t lineNumber)
{
    DSProgress1->setPosition(lineNumber);
}

void TForm3::Close()
{
    if (isVisible())
        hide();
}

// Centred by the outer size with the frame expected for it, and again with the window
// manager's own frame once that is known.
void TForm3::CentreOnScreen()
{
    create();  // some platforms know the frame once the native window exists
    const QMargins expected = xkt::ui::ExpectedFrameMargins(this);
    auto centred = [this](QMargins frame) {
        const QScreen* target = screen();
        return target ? xkt::ui::CentredTopLeft(target->geometry(), size().grownBy(frame)) : pos();
    };
    xkt::ui::MoveFrameTo(this, centred(expected), expected);
    // Where a frame is expected, Show waits until the window stands in it.
    awaitingFrame_ = !expected.isNull();
    xkt::ui::WhenFramed(this, [this, centred](QMargins frame) {
        const bool placed = xkt::ui::PlaceFrameAt(this, centred(frame));
        awaitingFrame_ = !placed;
        return placed;
    });
}

// Until the window is exposed, repaint() draws nothing, and under a window manager exposure
// can take several event rounds; the first showing also waits until the window manager's
// frame is known and the window centred by it. User input stays queued: the run must not be
// re-entered.
void TForm3::WaitUntilExposed()
{
    const QWindow* handle = windowHandle();
    if (!handle)
        return;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(kExposeWaitMs);  // also wakes the blocking wait below
    while ((!handle->isExposed() || awaitingFrame_) && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}
