// The open-file dialog of the main window and the seam that lets tests answer it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace xkt::ui {

// What the dialog is asked to propose.
struct OpenFileRequest {
    QString folder;              // where the dialog opens
    QString fileName;            // proposed name: relative on first use, later a full path
    QString defaultSuffix;       // added to a typed name that has none
    QStringList nameFilters;     // "Pelkor.xkt (*.xkt)", ...
    QString selectedNameFilter;  // one of nameFilters
};

struct OpenFileChoice {
    QString fileName;            // the chosen existing file
    QString selectedNameFilter;  // the file type selected when it was chosen
};

// Lets the user choose one existing file. Returns nothing when the user cancels or the
// dialog cannot be shown.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<OpenFileChoice> Choose(QWidget* parent, const OpenFileRequest& request) = 0;
};

// Qt's own file dialog, not the desktop's: it behaves the same on every desktop, keeps the
// typed name in a plain edit box and honours the default suffix and the existing-files-only
// rule. It opens in the request's folder; its title and buttons are Qt's, in the language of
// the translations loaded. It does not change the current directory.
class QtFileChooser final : public FileChooser {
public:
    std::optional<OpenFileChoice> Choose(QWidget* parent, const OpenFileRequest& request) override;
};

// Sets up `dialog` for `request`.
void ConfigureFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

// The folder of the last capture chosen, kept across program starts in the user's
// configuration folder: "XKTCut/FileDialog.conf" under $XDG_CONFIG_HOME (or ~/.config), key
// "LastFolder" of its [OpenDialog1] group. Apart from XKTCut.ini, which holds the settings.
QString RememberedFolder();
// Remembers `folder`; a failure to write only loses the convenience.
void RememberFolder(const QString& folder);

// Where the dialog opens when it proposes no full name: the remembered folder while it
// exists, else the user's home folder; never the program's own folder, where the program is
// installed.
QString StartFolder();

// The main window's file chooser, `OpenDialog1`. Proposes "Pelkor.xkt" with the type
// "Pelkor.xkt" on first use, in StartFolder(); after a choice it proposes the full name
// chosen last with the type selected last. A cancel changes nothing.
class TOpenDialog {
public:
    TOpenDialog();

    // Runs the chooser; true and FileName() the chosen file's full name after a choice.
    bool Execute(QWidget* parent);

    // Takes `fileName`, chosen without the dialog (dropped or given on the command line),
    // as if it had been chosen in it: proposed next time, its folder remembered.
    void Accept(const QString& fileName);

    const QString& FileName() const { return request_.fileName; }
    const QString& SelectedNameFilter() const { return request_.selectedNameFilter; }
    // What the dialog would be asked now.
    OpenFileRequest Request() const;

    // Replaces the chooser (tests answer the dialog with a fake).
    void SetChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

private:
    OpenFileRequest request_;
    std::unique_ptr<FileChooser> chooser_;
};

}  // namespace xkt::ui
