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
// own frame is unknown: the window manager is asked which one it will draw (its native window
// is created for that); where it cannot tell, the frame of another visible top-level window
// stands in, and none is known without one.
QMargins ExpectedFrameMargins(QWidget* window);

// Moves `window` so that a frame of `frame` around it stands at `frameTopLeft`. Before its
// first showing Qt takes a top-level window's place for that of its client area, afterwards
// for that of its frame; either way the client area lands inside the frame's place, so that
// the window manager frames it there at once.
void MoveFrameTo(QWidget* window, QPoint frameTopLeft, QMargins frame);

// The top-left corner that centres a window of outer size `outer` on `screen`: each half
// of the free space rounded down and raised to 0.
QPoint CentredTopLeft(const QRect& screen, QSize outer);

}  // namespace xkt::ui

namespace xkt::ui {

// Once `window` is on the screen inside a frame whose size is known, calls `place` with that
// frame, and again at every move and every 20 ms for at most a second and a half until it
// returns true (the window stands where it wants). Never without a window manager. A window
// placed with the frame its window manager announced stands right at once; this corrects
// one whose frame was guessed (a window manager that does not tell it beforehand).
void WhenFramed(QWidget* window, std::function<bool(QMargins)> place);

// For `place` above: puts the frame of the framed `window` at `topLeft`, by the window's
// own frame (QWidget's idea of it can lag behind); returns whether it stood there already.
bool PlaceFrameAt(QWidget* window, QPoint topLeft);

}  // namespace xkt::ui
