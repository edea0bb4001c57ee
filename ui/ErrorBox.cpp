#include "ErrorBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <QMessageBox>
#include <exception>

#include "InOutError.h"

namespace xkt::ui {

namespace {
ErrorBoxHook g_hook = nullptr;
}  // namespace

QString ApplicationTitleFor(const QString& programFilePath) {
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ApplicationTitle() { return ApplicationTitleFor(QCoreApplication::applicationFilePath()); }

ErrorDescription DescribeCurrentException() {
    ErrorDescription error;
    try {
        throw;
    } catch (const xkt::EInOutError& e) {
        error.message = QString::fromUtf8(e.what());
        error.concernsFile = e.concernsFile();
        // A relative name was opened against the current directory, which nothing has
        // changed since: the user sees where that was.
        const QString name = QFile::decodeName(QByteArray::fromStdString(e.fileName()));
        if (!name.isEmpty())
            error.fileName = QDir::cleanPath(QDir::current().absoluteFilePath(name));
        error.reason = QString::fromLocal8Bit(QByteArray::fromStdString(e.reason()));
    } catch (const std::exception& e) {
        error.message = QString::fromUtf8(e.what());
    } catch (...) {
        error.message = QStringLiteral("Unknown error");
    }
    return error;
}

QString InformativeText(const ErrorDescription& error) {
    QStringList lines;
    if (error.concernsFile) {
        lines << QStringLiteral("Soubor: ") +
                     (error.fileName.isEmpty() ? QStringLiteral("(prázdný název souboru)") : error.fileName);
    }
    if (!error.reason.isEmpty())
        lines << QStringLiteral("Příčina: ") + error.reason;
    return lines.join(u'\n');
}

void ShowErrorBox(const QString& message, const QString& informativeText) {
    const QString text = message + u'.';
    if (g_hook) {
        g_hook(ApplicationTitle(), text, informativeText);
        return;
    }
    QMessageBox box;
    SetUpErrorBox(box, message, informativeText);
    box.exec();
}

void SetUpErrorBox(QMessageBox& box, const QString& message, const QString& informativeText) {
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(ApplicationTitle());
    box.setText(message + u'.');
    box.setStandardButtons(QMessageBox::Ok);
    box.setInformativeText(informativeText);
    // Qt wraps the informative text to the width of the short message above it, which
    // breaks "Soubor: /path/REGISTR.TXT" after a slash and the reason mid-phrase. The box
    // is made wide enough for each of its lines to stand whole, up to half the screen;
    // only a longer line wraps.
    auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!details)
        return;
    // The label's own width for its lines unwrapped, as it lays them out when wrapping.
    details->setWordWrap(false);
    const int unwrapped = details->sizeHint().width();
    details->setWordWrap(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int cap = screen ? screen->availableGeometry().width() / 2 : 640;
    details->setMinimumWidth(std::min(unwrapped, cap));
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook) {
    ErrorBoxHook old = g_hook;
    g_hook = hook;
    return old;
}

}  // namespace xkt::ui
