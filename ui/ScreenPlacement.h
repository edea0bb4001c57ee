// Placing top-level windows on the screen by their outer (framed) size.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace xkt::ui {

// The window system's frame around `window`. Before the window has been on the screen its
// own frame is unknown; then that of another visible top-level window stands in for it,
// and none is known without one.
QMargins ExpectedFrameMargins(const QWidget* window);

// The top-left corner that centres a window of outer size `outer` on `screen`: each half
// of the free space rounded down and raised to 0.
QPoint CentredTopLeft(const QRect& screen, QSize outer);

}  // namespace xkt::ui
