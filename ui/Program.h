// The life of the windowed program, from its three windows' creation to their destruction.
#pragma once

#include <QStringList>
#include <functional>

class TForm1;
class TForm2;
class TForm3;

namespace xkt::ui {

// Called once the message loop runs, with the three windows (tests drive the program here).
using ProgramStarted = std::function<void(TForm1&, TForm2&, TForm3&)>;

// Creates the main window, the settings dialog and the progress window in this order, the
// last two hidden; shows the main window and handles events until the main window has been
// closed; then destroys the windows in the reverse order, the settings dialog possibly
// saving the settings on the way. Once the loop runs, `files` are analysed in their order as
// if chosen in the file dialog (TForm1::OpenFiles). Needs the application object; returns
// the exit code, 0.
int RunProgram(const ProgramStarted& started = {}, const QStringList& files = {});

// The captures named on the command line ("XKTCut FILE..."), each made absolute against the
// current directory now, before any command changes it; "file:" URLs, as some desktops hand
// them over, become their local names.
QStringList FilesFromArguments(const QStringList& arguments);

}  // namespace xkt::ui
