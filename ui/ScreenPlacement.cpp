#include "ScreenPlacement.h"

#include "FrameExtents.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <QEvent>
#include <QTimer>
#include <algorithm>

namespace xkt::ui {

QMargins ExpectedFrameMargins(QWidget* window)
{
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins own = handle->frameMargins();
        if (!own.isNull())
            return own;
    }
    (void)window->winId();  // the native window, which the window manager is asked about
    if (const std::optional<QMargins> announced = AskFrameExtents(window->windowHandle()))
        return *announced;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows) {
        if (other == window || !other->isVisible() || !other->windowHandle())
            continue;
        const QMargins margins = other->windowHandle()->frameMargins();
        if (!margins.isNull())
            return margins;
    }
    return {};
}

void MoveFrameTo(QWidget* window, QPoint frameTopLeft, QMargins frame)
{
    const QPoint client = frameTopLeft + QPoint(frame.left(), frame.top());
    // move() puts the client area at its point plus the frame's offset as far as Qt knows it.
    window->move(client - (window->geometry().topLeft() - window->pos()));
}

QPoint CentredTopLeft(const QRect& screen, QSize outer)
{
    const int left = std::max(0, (screen.width() - outer.width()) / 2);
    const int top = std::max(0, (screen.height() - outer.height()) / 2);
    return screen.topLeft() + QPoint(left, top);
}

}  // namespace xkt::ui

namespace xkt::ui {

namespace {

// Watches a window until it is on the screen with a known frame. The window manager tells
// its frame in a property of its own, which reaches Qt without an event to the window, so
// once the window is exposed the frame is also looked at on a short timer.
class FrameWatch : public QObject {
public:
    FrameWatch(QWindow* handle, std::function<bool(QMargins)> place)
        : QObject(handle), handle_(handle), place_(std::move(place))
    {
        handle->installEventFilter(this);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] {
            Check();
            if (++polls_ >= kMaxPolls)
                Finish();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            if (handle_->isExposed() && !poll_.isActive() && polls_ == 0)
                poll_.start();
            Check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kPollMs = 20;
    static constexpr int kMaxPolls = 75;  // a second and a half after the first exposure

    // Over once the window stands right, so that a window the user moves stays where put.
    void Check()
    {
        const QMargins frame = handle_->frameMargins();
        if (done_ || !handle_->isExposed() || frame.isNull())
            return;
        if (place_(frame))
            Finish();
    }

    void Finish()
    {
        done_ = true;
        poll_.stop();
        handle_->removeEventFilter(this);
        deleteLater();
    }

    QWindow* handle_;
    std::function<bool(QMargins)> place_;
    QTimer poll_;
    int polls_ = 0;
    bool done_ = false;
};

}  // namespace

void WhenFramed(QWidget* window, std::function<bool(QMargins)> place)
{
    (void)window->winId();  // the native window, created if need be
    if (QWindow* handle = window->windowHandle())
        new FrameWatch(handle, std::move(place));
}

bool PlaceFrameAt(QWidget* window, QPoint topLeft)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return true;
    if (handle->framePosition() == topLeft)
        return true;
    // Asked for as the client area's place, as the window was first shown. A frame's place
    // would change the window's gravity hint as well, and a window manager that acts on the
    // move before it has read the new hint puts the client area there instead.
    const QMargins frame = handle->frameMargins();
    handle->setPosition(topLeft + QPoint(frame.left(), frame.top()));
    return false;
}

}  // namespace xkt::ui
