// What one analysis run appended, channel by channel: the count behind both front ends'
// summaries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Analysis.h"
#include "ExtractionSettings.h"

namespace xkt {

// Tallies what a run appends from what the run tells its observer. After a failed run it
// holds what was appended before the failure.
class SectionTally final : public SectionObserver {
public:
    struct Tally {
        bool matched = false;       // at least one section started
        std::string fileName;       // as handed to the file system; empty: standard output
        int32_t sections = 0;
        int64_t linesAppended = 0;  // copied lines and separators
        bool leftOpen = false;      // the last section was open when the input ended
    };

    void SectionStarted(Channel channel, const std::string& fileName) override;
    void LineCopied(Channel channel) override;
    void SectionCompleted(Channel channel) override;
    void SectionLeftOpen(Channel channel) override;

    const Tally& Of(Channel channel) const { return tallies_[Index(channel)]; }
    // Whether any channel's start marker matched.
    bool AnythingFound() const;

private:
    static size_t Index(Channel channel) { return static_cast<size_t>(channel) - 1; }
    std::array<Tally, 3> tallies_;
};

}  // namespace xkt
