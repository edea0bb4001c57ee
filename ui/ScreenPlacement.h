// Placing top-level windows on the screen by their outer (framed) size.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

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

namespace xkt::ui {

// Calls `framed` with the window manager's frame once `window` is on the screen inside a
// frame whose size is known, and only once; never without a window manager. Until then a
// top-level window's place is taken as that of its client area (Qt cannot know the frame),
// so a window placed by its frame places itself again from here.
void WhenFramed(QWidget* window, std::function<void(QMargins)> framed);

}  // namespace xkt::ui
