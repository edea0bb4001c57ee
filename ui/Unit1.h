// TForm1: the main window, its three-command menu bar and the analysis command.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

#include "ScreenPlacement.h"

class QAction;
class QMenuBar;
class TForm2;
class TForm3;

namespace xkt::ui {

class TOpenDialog;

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
// commands directly in its menu bar: analyse a file, edit the settings, quit. An exception
// that ends a command is shown in the error box and the window goes on.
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

public slots:
    // Makes the program's folder current, lets the user choose a file, makes its folder
    // current, runs the analysis over it and hides the progress window, also after a
    // cancelled choice or an error. Raises EInOutError at the first failed file operation.
    void Soubor1Click();
    // Shows the settings dialog modally; its result is not looked at.
    void Nastaven1Click();
    // Closes the window, which ends the program.
    void Konec1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createMenus();
    void createClientArea();
    void CentreOnScreen();

    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    bool centred_ = false;
};
