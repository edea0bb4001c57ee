// The frame a window manager is going to put around a window, known before the window is shown.
#pragma once

#include <QMargins>
#include <optional>

class QWindow;

namespace xkt::ui {

// Asks the window manager which frame it will draw around `window` (a top-level window whose
// native window exists and is not on the screen yet), and waits a moment for the answer.
// Empty when nobody answers: no window manager, one that cannot tell beforehand, a platform
// other than X11. The margins are in the window's own (device-independent) pixels.
std::optional<QMargins> AskFrameExtents(QWindow* window);

}  // namespace xkt::ui
