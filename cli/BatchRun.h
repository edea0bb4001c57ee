// One batch: every input analysed in turn, each followed by its summary or its error line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Analysis.h"
#include "ExtractionSettings.h"
#include "InOutError.h"
#include "ProgressReporter.h"
#include "SectionTally.h"

namespace xkt::cli {

// What one run appended, as the window program's status line counts it too.
using SummaryObserver = SectionTally;

// How the summary names an output: an empty name is standard output, an absolute one is
// shown as it is, a relative one is put in the folder of `shownInput` (the input as given).
std::string ShownOutputName(const std::string& shownInput, const std::string& fileName);

// One line per channel that matched, in channel order, or one line saying that nothing was
// appended: "INPUT -> REGISTR.TXT: 2 sections, 41 lines appended".
std::string FormatSummary(const std::string& shownInput, const SummaryObserver& observer);

// "INPUT: " and the message with the full stop that the window's error box adds, then the
// detail in parentheses when there is one: "in.xkt: File access denied. (REGISTR.TXT:
// Permission denied)".
std::string FormatErrorLine(const std::string& shownInput, const std::string& message,
                            const std::string& detail = std::string());

// What `error` tells beyond its message: the file concerned, unless it is the input
// (`absoluteInput`, or `shownInput` itself when the run got no absolute name), shown as
// ShownOutputName shows an output, and the system's reason, as "FILE: reason", "FILE" or
// "reason"; empty when it tells neither.
std::string ErrorDetail(const std::string& shownInput, const std::string& absoluteInput,
                        const EInOutError& error);

// Analyses `inputs` in turn, as the window's command does after a choice: each input's
// name is made absolute against the current directory at the call, its folder becomes the
// current directory (so relative output names land beside it) and RunAnalysis runs with
// `progress`, which is closed after every input. A failure is written to `err` as one
// line, the program's name and ": " in front of FormatErrorLine (with ErrorDetail for an
// EInOutError), and the next input follows; with `summaries`, every analysed input gets its
// summary on `err`. The current directory is the one at the call again on return.
// Returns the exit status: 0 when every input was analysed, 1 when any failed.
int RunBatch(const std::vector<std::string>& inputs, const ExtractionSettings& settings,
             ProgressReporter& progress, std::ostream& err, bool summaries);

}  // namespace xkt::cli
