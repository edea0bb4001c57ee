// The progress of a run as one redrawn line on a terminal.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ProgressReporter.h"
#include "ProgressShare.h"

namespace xkt::cli {

// The whole percentage that `position` is of `maximum`, the quotient taken in extended
// precision and rounded to the nearest integer, halves to the even one (1 of 8 gives 12,
// 3 of 8 gives 38). Nothing is clamped; a maximum of 0 gives 0.
int32_t ProgressPercent(int32_t position, int32_t maximum);

// Writes "\rAnalyzováno -    NN%" (UTF-8) to `out` when shown and whenever the shown
// percentage changes, and blanks the line again on Close, so that what follows starts at
// the beginning of a clean line.
class TerminalProgress final : public ProgressReporter {
public:
    explicit TerminalProgress(std::ostream& out) : out_(out) {}

    void SetMaximum(int32_t lineCount) override;
    void Show() override;
    void SetPosition(int32_t lineNumber) override;
    void Close() override;

    // The caption as the terminal gets it.
    static const char* const kCaption;

private:
    void Draw();

    std::ostream& out_;
    int32_t maximum_ = 0;
    int32_t position_ = 0;
    bool shown_ = false;
    ProgressShares shares_;  // what Draw computed last, and the positions that share it
    int32_t drawnPercent_ = 0;
    size_t drawnColumns_ = 0;  // width of the text on the line, 0 when nothing is drawn
};

// Whether a run should report to the terminal: standard error is one, --quiet was not
// given, and no section goes to standard output on that same terminal, where the lines
// would land in the middle of the progress text.
bool WantsTerminalProgress(bool quiet, bool sectionsToStandardOutput);

}  // namespace xkt::cli
