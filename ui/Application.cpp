#include "Application.h"

#include <exception>

#include "ErrorBox.h"

// The pictures live in a static library: their registration is pulled in explicitly. The
// macro declares the registration function, so this stays outside every namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(xktcut);
}

namespace xkt::ui {

QIcon ProgramIcon()
{
    InitResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/xktcut-%1.png").arg(size), QSize(size, size));
    return icon;
}

void ReportCurrentException()
{
    QString message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    ShowErrorBox(message);
}

}  // namespace xkt::ui

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The title goes in as the application name, which applicationDisplayName() reports
    // while no display name of its own is set: a set display name would be appended to
    // every window title ("XKT Filtr — Xktcut"), and the windows keep their own titles.
    setApplicationName(xkt::ui::ApplicationTitle());
    setDesktopFileName(QStringLiteral("xktcut"));
    setWindowIcon(xkt::ui::ProgramIcon());
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        xkt::ui::ReportCurrentException();
    }
    return false;
}
