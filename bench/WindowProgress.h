// The progress window of the XKTCut program, for measuring a run that draws its bar.
#pragma once

#include <memory>

#include "ProgressReporter.h"

namespace xkt::bench {

// The program's own progress window (TForm3 with its bar), shown on the platform that
// QT_QPA_PLATFORM names (offscreen unless set), or null when the benchmark was built
// without the user interface. Makes the application object on first use.
std::unique_ptr<ProgressReporter> MakeWindowProgress();

}  // namespace xkt::bench
