#include "TerminalProgress.h"

#include <ostream>

#include "ProcessStreams.h"
#include "ProgressShare.h"

namespace xkt::cli {

const char* const TerminalProgress::kCaption = "Analyzov\xC3\xA1no - ";

int32_t ProgressPercent(int32_t position, int32_t maximum) {
    return ProgressShare(position, maximum, 100);  // as the window's bar rounds it
}

void TerminalProgress::SetMaximum(int32_t lineCount) {
    maximum_ = lineCount;
    if (shown_) Draw();
}

void TerminalProgress::Show() {
    shown_ = true;
    Draw();
}

void TerminalProgress::SetPosition(int32_t lineNumber) {
    position_ = lineNumber;
    // A position in the span of the one drawn last shows its percentage: nothing to do.
    if (shown_ && !shares_.Holds(lineNumber)) Draw();
}

void TerminalProgress::Close() {
    if (drawnColumns_ > 0) {
        out_ << '\r' << std::string(drawnColumns_, ' ') << '\r';
        out_.flush();
    }
    shown_ = false;
    drawnColumns_ = 0;
    position_ = 0;
}

void TerminalProgress::Draw() {
    if (shares_.maximum() != maximum_) shares_.Reset(maximum_, 0);  // no bar on a terminal
    const int32_t percent = shares_.Compute(position_).percent;
    if (drawnColumns_ > 0 && percent == drawnPercent_) return;

    const std::string text = std::string(kCaption) + "   " + std::to_string(percent) + "%";
    size_t columns = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++columns;  // one column per UTF-8 character
    out_ << '\r' << text;
    // A shorter text than the one before leaves no digits of it behind.
    if (columns < drawnColumns_) out_ << std::string(drawnColumns_ - columns, ' ');
    out_.flush();
    drawnPercent_ = percent;
    if (columns > drawnColumns_) drawnColumns_ = columns;
}

bool WantsTerminalProgress(bool quiet, bool sectionsToStandardOutput) {
    if (quiet || !IsTerminal(StandardStream::Error)) return false;
    return !(sectionsToStandardOutput && IsTerminal(StandardStream::Output));
}

}  // namespace xkt::cli
