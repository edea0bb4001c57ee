// SectionTally: what a run appended, as both front ends report it.
#include "SectionTally.h"

#include <gtest/gtest.h>

namespace xkt {
namespace {

TEST(SectionTally, TalliesSectionsLinesAndAnOpenEnd) {
    SectionTally o;
    o.SectionStarted(Channel::NvRamDump, "UE_RAM.NVR");
    o.LineCopied(Channel::NvRamDump);
    o.LineCopied(Channel::NvRamDump);
    o.SectionCompleted(Channel::NvRamDump);
    o.SectionStarted(Channel::NvRamDump, "UE_RAM.NVR");
    o.LineCopied(Channel::NvRamDump);
    o.SectionLeftOpen(Channel::NvRamDump);
    o.SectionStarted(Channel::RegisterListing, "R.TXT");
    o.SectionCompleted(Channel::RegisterListing);  // a line that starts and stops at once

    const auto& dump = o.Of(Channel::NvRamDump);
    EXPECT_TRUE(dump.matched);
    EXPECT_EQ(dump.fileName, "UE_RAM.NVR");
    EXPECT_EQ(dump.sections, 2);
    EXPECT_EQ(dump.linesAppended, 4);  // three lines and one separator
    EXPECT_TRUE(dump.leftOpen);

    const auto& reg = o.Of(Channel::RegisterListing);
    EXPECT_EQ(reg.sections, 1);
    EXPECT_EQ(reg.linesAppended, 1);
    EXPECT_FALSE(reg.leftOpen);

    EXPECT_FALSE(o.Of(Channel::NvRamTextListing).matched);
}

TEST(SectionTally, ASectionAfterAnOpenOneIsNotOpen) {
    // One run never does this, but the tally must not carry an open end into a new section.
    SectionTally o;
    o.SectionStarted(Channel::NvRamTextListing, "T");
    o.SectionLeftOpen(Channel::NvRamTextListing);
    o.SectionStarted(Channel::NvRamTextListing, "T");
    o.SectionCompleted(Channel::NvRamTextListing);
    EXPECT_FALSE(o.Of(Channel::NvRamTextListing).leftOpen);
}

TEST(SectionTally, AnythingFoundOnceAnyChannelStarted) {
    SectionTally o;
    EXPECT_FALSE(o.AnythingFound());
    o.SectionStarted(Channel::NvRamTextListing, "T");
    EXPECT_TRUE(o.AnythingFound());
}

}  // namespace
}  // namespace xkt
