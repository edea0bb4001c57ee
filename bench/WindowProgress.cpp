#include "WindowProgress.h"

#ifdef XKT_BENCH_WINDOW
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "Unit3.h"
#endif

namespace xkt::bench {

#ifdef XKT_BENCH_WINDOW
namespace {

// Qt's notes about the platform (no raise() offscreen, no runtime folder) would break up
// the benchmark's table; only errors are shown.
void ErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

std::unique_ptr<ProgressReporter> MakeWindowProgress() {
    static int argc = 1;
    static char name[] = "analysis_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qInstallMessageHandler(ErrorsOnly);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a display, if one is named, is kept
        new QApplication(argc, argv);               // lives as long as the process
    }
    return std::make_unique<TForm3>();
}
#else
std::unique_ptr<ProgressReporter> MakeWindowProgress() { return nullptr; }
#endif

}  // namespace xkt::bench
