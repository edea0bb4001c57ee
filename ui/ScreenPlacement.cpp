#include "ScreenPlacement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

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
