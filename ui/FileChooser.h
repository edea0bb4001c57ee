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
// rule. The dialog's folder is Qt's default (the folder of a full proposed name, otherwise
// the folder last visited or the current one); its title is Qt's default. It does not change
// the current directory.
class QtFileChooser final : public FileChooser {
public:
    std::optional<OpenFileChoice> Choose(QWidget* parent, const OpenFileRequest& request) override;
};

// Sets up `dialog` for `request`.
void ConfigureFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

// The main window's file chooser, `OpenDialog1`. Proposes "Pelkor.xkt" with the type
// "Pelkor.xkt" on first use; after a choice it proposes the full name chosen last with the
// type selected last. A cancel changes nothing.
class TOpenDialog {
public:
    TOpenDialog();

    // Runs the chooser; true and FileName() the chosen file's full name after a choice.
    bool Execute(QWidget* parent);

    const QString& FileName() const { return request_.fileName; }
    const QString& SelectedNameFilter() const { return request_.selectedNameFilter; }
    const OpenFileRequest& Request() const { return request_; }

    // Replaces the chooser (tests answer the dialog with a fake).
    void SetChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

private:
    OpenFileRequest request_;
    std::unique_ptr<FileChooser> chooser_;
};

}  // namespace xkt::ui
