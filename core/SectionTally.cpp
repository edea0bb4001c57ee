/*
 * Turns the observer calls of a run into per-channel counts in tallies_: starts, copied lines plus
 * one separator per completed section, and whether the last section stayed open.
 */
#include "SectionTally.h"

namespace xkt {

void SectionTally::SectionStarted(Channel channel, const std::string& fileName) {
    Tally& t = tallies_[Index(channel)];
    t.matched = true;
    t.fileName = fileName;
    ++t.sections;
    // Cleared at each start, so leftOpen speaks only for the last section.
    t.leftOpen = false;
}

void SectionTally::LineCopied(Channel channel) { ++tallies_[Index(channel)].linesAppended; }

void SectionTally::SectionCompleted(Channel channel) {
    ++tallies_[Index(channel)].linesAppended;  // the separator
}

void SectionTally::SectionLeftOpen(Channel channel) { tallies_[Index(channel)].leftOpen = true; }

bool SectionTally::AnythingFound() const {
    for (const Tally& t : tallies_)
        if (t.matched) return true;
    return false;
}

}  // namespace xkt
