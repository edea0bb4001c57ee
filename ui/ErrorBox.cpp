#include "ErrorBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.exec();
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook) {
    ErrorBoxHook old = g_hook;
    g_hook = hook;
    return old;
}

}  // namespace xkt::ui
