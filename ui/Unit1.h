// TForm1: the main window, its three-command menu bar and the analysis command.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "ProgressReporter.h"
#include "ScreenPlacement.h"
#include "WrittenEnds.h"

class QAction;
class QMenuBar;
class TForm2;
class TForm3;

namespace xkt::ui {

class TOpenDialog;
class TwoLineLabel;

// The main window's outer size at 96 dots per inch: frame, title bar and menu bar included.
inline constexpr QSize kMainWindowOuterSize{437, 271};

// The frame that the window's layout was drawn for: a 4-pixel sizing border all round and
// a 19-pixel title bar. Used while the window manager's own frame is not known.
inline constexpr QMargins kTypicalFrameMargins{4, 23, 4, 4};

// The size inside a frame of `margins` that makes the frame's outer size `outer`.
QSize ClientSizeFor(QSize outer, QMargins margins);

// Makes `folder` the current directory; raises EInOutError with the system's reason, in the
// file layer's numbering, when that fails.
void ChangeCurrentDirectory(const QString& folder);

}  // namespace xkt::ui

// An empty window titled "XKT Filtr", its client area in the grey-text colour, with three
// commands directly in its menu bar: analyse a file, edit the settings, quit. A status line
// at its bottom tells what the last run appended. Files dropped onto it are analysed as if
// chosen in the file dialog. An exception that ends a command is shown in the error box and
// the window goes on.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The settings dialog and the progress window, created after this window. Without a
    // settings dialog a run uses the default settings; without a progress window it
    // reports its progress to nobody.
    void SetForms(TForm2* settingsDialog, TForm3* progressWindow);

    QMenuBar* MainMenu1 = nullptr;
    QAction* Soubor1 = nullptr;
    std::unique_ptr<xkt::ui::TOpenDialog> OpenDialog1;
    QAction* Nastaven1 = nullptr;
    QAction* Konec1 = nullptr;
    // The status line: what the last run appended, or where it stopped.
    xkt::ui::TwoLineLabel* StatusLine = nullptr;

    // Analyses `files` one after another, each as if chosen in the file dialog, once the
    // event loop runs (files dropped, or named on the command line). An error is shown in
    // the error box and stops at the file it concerns; the files after it are left alone.
    void OpenFiles(const QStringList& files);

public slots:
    // Makes the program's folder current, lets the user choose a file, makes its folder
    // current, runs the analysis over it and hides the progress window, also after a
    // cancelled choice or an error. Raises EInOutError at the first failed file operation.
    void Soubor1Click();
    // Shows the settings dialog modally; its result is not looked at.
    void Nastaven1Click();
    // Closes the window, which ends the program.
    void Konec1Click();

    // The analysis of `files` behind OpenFiles, at once: for each, the program's folder
    // made current, then as after a choice in the dialog. Raises at the first error.
    // Files handed to OpenFiles meanwhile wait until it is over.
    void AnalyseFiles(const QStringList& files);

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createMenus();
    void createClientArea();
    void createStatusLine();
    void CentreOnScreen();

    // What follows a choice: a busy cursor, the window repainted, the chosen file's folder
    // made current, the run, and its outcome in the status line.
    void AnalyseChosenFile(const QString& input, xkt::ProgressReporter& progress, xkt::WrittenEnds& writtenEnds);
    // The progress window, or a reporter to nobody without one.
    xkt::ProgressReporter& Progress();
    // Handles the window system's pending paints (user input stays queued), so that the
    // window is whole again where a closed dialog covered it before the run holds the thread.
    void FinishPendingRepaints();
    void ShowStatus(const QString& text);

    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    bool centred_ = false;
    bool analysing_ = false;     // a command is analysing files
    QStringList pendingFiles_;   // dropped while it did: analysed after it
    QStringList statusHistory_;  // the status lines of one command, for the tooltip
};
