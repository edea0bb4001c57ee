// XKTCut: the windowed program.
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>

#include "Application.h"
#include "Program.h"

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without a display the toolkit would abort with a message about platform plugins.
bool DisplayAvailable()
{
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        std::fputs("XKTCut needs a graphical display (X11 or Wayland); for the command line use xktcut-batch.\n",
                   stderr);
        return 1;
    }
    Application app(argc, argv);
    // What is left once Qt has taken its own options: the captures to analyse.
    return xkt::ui::RunProgram({}, xkt::ui::FilesFromArguments(QCoreApplication::arguments().mid(1)));
}
