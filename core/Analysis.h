// The analysis run: cuts the sections of the three channels out of one input file.
#pragma once

#include <string>
#include <string_view>

#include "ExtractionSettings.h"
#include "ProgressReporter.h"
#include "WrittenEnds.h"

namespace xkt {

// The line written after every completed section: exactly 70 hyphen-minus characters.
inline constexpr std::string_view SectionSeparator =
    "----------------------------------------------------------------------";
static_assert(SectionSeparator.size() == 70);

// Told what a run writes, for summaries; optional and passive.
class SectionObserver {
public:
    virtual ~SectionObserver() = default;
    // The channel's output file was opened (file name as handed to the file system).
    virtual void SectionStarted(Channel channel, const std::string& fileName) = 0;
    virtual void LineCopied(Channel channel) = 0;
    // The stop marker ended the section; its separator was written and the file closed.
    virtual void SectionCompleted(Channel channel) = 0;
    // The input ended while the section was open; the file was closed without a separator.
    virtual void SectionLeftOpen(Channel channel) = 0;
};

// Reads `inputName` twice (count, then extract), so it must be a regular file (or a link
// to one): anything else fails with 132 before any output is touched. Appends each
// channel's sections to its output file, creating the file when it is missing (a file
// that appears meanwhile is appended to: no run empties a file). Output names are Windows-1250
// bytes, converted to UTF-8 when opened; relative ones resolve against the current
// directory. Raises EInOutError at the first failed file operation, after closing every
// file it holds; every line written before the failure stays in its file.
//
// No open of an output cuts it, by the Ctrl-Z trim, before the end of what the run wrote
// to it. The runs of one command (the inputs of one batch command, the files of one drop)
// share `writtenEnds`, so that none takes back what an earlier one wrote; without it the
// run keeps a record of its own.
void RunAnalysis(const std::string& inputName, const ExtractionSettings& settings,
                 ProgressReporter& progress, SectionObserver* observer = nullptr,
                 WrittenEnds* writtenEnds = nullptr);

}  // namespace xkt
