// The application's error box: how every failure reaches the user.
#pragma once

#include <QString>

namespace xkt::ui {

// The application title for a program file name: the name without its folder and without
// everything from its first full stop, every character after the first in lower case.
// "XKTCut" gives "Xktcut".
QString ApplicationTitleFor(const QString& programFilePath);

// The title of this program, from QCoreApplication::applicationFilePath().
QString ApplicationTitle();

// Shows `message` with a full stop appended (always, even after one already there), the
// application title, the critical icon and one OK button; returns once it is confirmed.
void ShowErrorBox(const QString& message);

// Replaces the box by `hook` (title, text), so that tests see what would have been shown
// without a modal box. nullptr restores the box. Returns the hook replaced.
using ErrorBoxHook = void (*)(const QString& title, const QString& text);
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);

}  // namespace xkt::ui
