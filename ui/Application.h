// The application object: its title, and the one place where errors reach the user.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>
#include <memory>

class QTranslator;

namespace xkt::ui {

// The program's icon, from the pictures built into the program.
QIcon ProgramIcon();

// Shows the exception being handled in the error box (its message and a full stop, the
// application title, a critical icon, one OK button; for a file error the file and the
// system's reason below) and returns when the user confirms.
// Call only from inside a catch block.
void ReportCurrentException();

// Runs a command; an exception that leaves it is reported and goes no further, so that it
// never unwinds through the toolkit's frames (which are built without exception support).
template <typename Command>
void RunCommand(Command&& command)
{
    try {
        command();
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace xkt::ui

// Takes its title from the program file's name, as applicationDisplayName, gives every
// window the program's icon, speaks the user's language in Qt's own dialogs, and reports
// every exception that escapes the handling of an event; the program then goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<QTranslator> qtTranslations_;
};
