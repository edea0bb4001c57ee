#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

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

void ShowErrorBox(const QString& message) {
    const QString text = message + u'.';
    if (g_hook) {
        g_hook(ApplicationTitle(), text);
        return;
    }
    QMessageBox::critical(nullptr, ApplicationTitle(), text, QMessageBox::Ok);
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook) {
    ErrorBoxHook old = g_hook;
    g_hook = hook;
    return old;
}

}  // namespace xkt::ui
