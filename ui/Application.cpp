#include "Application.h"

#include <QTranslator>

#include "ErrorBox.h"
#include "Translations.h"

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
    const ErrorDescription error = DescribeCurrentException();
    ShowErrorBox(error.message, InformativeText(error));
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
    qtTranslations_ = xkt::ui::LoadQtTranslations(QLocale());
    if (qtTranslations_)
        installTranslator(qtTranslations_.get());
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        xkt::ui::ReportCurrentException();
    }
    return false;
}
