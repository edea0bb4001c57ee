#include "FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>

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

namespace {

// Qt's details list gives its columns fixed widths that cut a Czech size ("11,4 KiB") to
// "11,…KiB". The size and the date take the width of their entries, the name the rest of
// the dialog's width; the type ("prostý textový dokument"), which the type list already
// tells, keeps its narrow column and its width the user may change.
enum DetailsColumn { kName, kSize, kType, kDate };

void ShowDetailsWhole(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>();
    if (!details || details->header()->count() <= kDate)
        return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    header->setSectionResizeMode(kSize, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kDate, QHeaderView::ResizeToContents);
}

}  // namespace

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
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    ShowDetailsWhole(dialog);
}

namespace {

QSettings FolderStore()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QSettings(config + QStringLiteral("/XKTCut/FileDialog.conf"), QSettings::IniFormat);
}

const QString kFolderKey = QStringLiteral("OpenDialog1/LastFolder");

}  // namespace

QString RememberedFolder()
{
    return FolderStore().value(kFolderKey).toString();
}

void RememberFolder(const QString& folder)
{
    QSettings store = FolderStore();
    store.setValue(kFolderKey, folder);
    store.sync();
}

QString StartFolder()
{
    const QString remembered = RememberedFolder();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QDir::homePath();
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

OpenFileRequest TOpenDialog::Request() const
{
    OpenFileRequest request = request_;
    const QFileInfo proposed(request.fileName);
    request.folder = proposed.isAbsolute() ? proposed.absolutePath() : StartFolder();
    return request;
}

bool TOpenDialog::Execute(QWidget* parent)
{
    const std::optional<OpenFileChoice> choice = chooser_->Choose(parent, Request());
    if (!choice || choice->fileName.isEmpty())
        return false;
    Accept(choice->fileName);
    if (request_.nameFilters.contains(choice->selectedNameFilter))
        request_.selectedNameFilter = choice->selectedNameFilter;
    return true;
}

void TOpenDialog::Accept(const QString& fileName)
{
    const QFileInfo chosen(fileName);
    request_.fileName = chosen.absoluteFilePath();
    RememberFolder(chosen.absolutePath());
}

}  // namespace xkt::ui
