// The application's error box: how every failure reaches the user.
#pragma once

#include <QString>

class QMessageBox;

namespace xkt::ui {

// The application title for a program file name: the name without its folder and without
// everything from its first full stop, every character after the first in lower case.
// "XKTCut" gives "Xktcut".
QString ApplicationTitleFor(const QString& programFilePath);

// The title of this program, from QCoreApplication::applicationFilePath().
QString ApplicationTitle();

// An error as the user is told of it: its message and, for a failed file operation, the
// file concerned and the system's own words for the failure.
struct ErrorDescription {
    QString message;
    bool concernsFile = false;
    QString fileName;  // as opened, made absolute against the current directory
    QString reason;    // empty when the system gave none
};

// Describes the exception being handled. Call only from inside a catch block.
ErrorDescription DescribeCurrentException();

// "Soubor: /data/REGISTR.TXT" and "Příčina: Permission denied", one a line; empty when the
// error names no file and gives no reason.
QString InformativeText(const ErrorDescription& error);

// Shows `message` with a full stop appended (always, even after one already there), the
// application title, the critical icon and one OK button, and `informativeText` below the
// message when there is one; returns once it is confirmed.
void ShowErrorBox(const QString& message, const QString& informativeText = QString());

// Fills `box` as ShowErrorBox shows it, without showing it.
void SetUpErrorBox(QMessageBox& box, const QString& message, const QString& informativeText);

// Replaces the box by `hook` (title, text, informative text), so that tests see what would
// have been shown without a modal box. nullptr restores the box. Returns the hook replaced.
using ErrorBoxHook = void (*)(const QString& title, const QString& text, const QString& informativeText);
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);

}  // namespace xkt::ui
