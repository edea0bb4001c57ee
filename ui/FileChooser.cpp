#include "FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace xkt::ui {

std::optional<OpenFileChoice> QtFileChooser::Choose(QWidget* parent, const OpenFileRequest& request)
{
    QFileDialog dialog(parent);
    ConfigureFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // With the details hidden the dialog reports the type by its shown name only.
    QString type = dialog.selectedNameFilter();
    for (const QString& filter : request.nameFilters) {
        if (filter == type || filter.startsWith(type + QStringLiteral(" ("))) {
            type = filter;
            break;
        }
    }
    return OpenFileChoice{files.first(), type};
}

void ConfigureFileDialog(QFileDialog& dialog, const OpenFileRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The type list shows the types' names only, as "Pelkor.xkt", not "Pelkor.xkt (*.xkt)".
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilters(request.nameFilters);
    dialog.selectNameFilter(request.selectedNameFilter);
    dialog.selectFile(request.fileName);
}

TOpenDialog::TOpenDialog()
    : chooser_(std::make_unique<QtFileChooser>())
{
    request_.fileName = QStringLiteral("Pelkor.xkt");
    request_.defaultSuffix = QStringLiteral("xkt");
    request_.nameFilters = QStringList{
        QStringLiteral("Pelkor.xkt (*.xkt)"),
        QStringLiteral("Pelkor.vyr (*.vyr)"),
        QStringLiteral("Ostatní (*)"),
    };
    request_.selectedNameFilter = request_.nameFilters.first();
}

bool TOpenDialog::Execute(QWidget* parent)
{
    const std::optional<OpenFileChoice> choice = chooser_->Choose(parent, request_);
    if (!choice || choice->fileName.isEmpty())
        return false;
    request_.fileName = QFileInfo(choice->fileName).absoluteFilePath();
    if (request_.nameFilters.contains(choice->selectedNameFilter))
        request_.selectedNameFilter = choice->selectedNameFilter;
    return true;
}

}  // namespace xkt::ui
