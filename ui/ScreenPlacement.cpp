#include "ScreenPlacement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <QEvent>
#include <algorithm>

namespace xkt::ui {

QMargins ExpectedFrameMargins(const QWidget* window)
{
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins own = handle->frameMargins();
        if (!own.isNull())
            return own;
    }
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

QPoint CentredTopLeft(const QRect& screen, QSize outer)
{
    const int left = std::max(0, (screen.width() - outer.width()) / 2);
    const int top = std::max(0, (screen.height() - outer.height()) / 2);
    return screen.topLeft() + QPoint(left, top);
}

}  // namespace xkt::ui

namespace xkt::ui {

namespace {

// Watches a window's exposure until its frame is known.
class FrameWatch : public QObject {
public:
    FrameWatch(QWindow* handle, std::function<void(QMargins)> framed)
        : QObject(handle), framed_(std::move(framed))
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* handle = static_cast<QWindow*>(watched);
            const QMargins frame = handle->frameMargins();
            if (handle->isExposed() && !frame.isNull()) {
                handle->removeEventFilter(this);
                deleteLater();
                framed_(frame);
            }
        }
        return false;
    }

private:
    std::function<void(QMargins)> framed_;
};

}  // namespace

void WhenFramed(QWidget* window, std::function<void(QMargins)> framed)
{
    (void)window->winId();  // the native window, created if need be
    if (QWindow* handle = window->windowHandle())
        new FrameWatch(handle, std::move(framed));
}

}  // namespace xkt::ui
