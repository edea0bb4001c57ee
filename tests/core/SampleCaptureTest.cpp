// The sample capture shipped in examples/ goes through a run with the default settings.
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Analysis.h"
#include "ExtractionSettings.h"
#include "ProgressReporter.h"
#include "TempDir.h"

namespace xkt {
namespace {

// Finds the repository root by cutting __FILE__ at the last "tests/core/", so
// "/src/proj/tests/core/SampleCaptureTest.cpp" gives "/src/proj/examples/Pelkor.xkt". If the
// folder is not in the path, the prefix is empty and the path stays relative.
std::string SamplePath() {
    const std::string here = __FILE__;
    const std::string folder = "tests/core/";
    const size_t at = here.rfind(folder);
    return here.substr(0, at == std::string::npos ? 0 : at) + "examples/Pelkor.xkt";
}

// Counts, per channel, how many sections started, completed or were left open, and ignores copied
// lines. std::map::operator[] starts each count at 0, so a channel never reported reads as 0.
class CountingObserver : public SectionObserver {
public:
    void SectionStarted(Channel c, const std::string&) override { ++started[c]; }
    void LineCopied(Channel) override {}
    void SectionCompleted(Channel c) override { ++completed[c]; }
    void SectionLeftOpen(Channel c) override { ++leftOpen[c]; }

    std::map<Channel, int> started, completed, leftOpen;
};

// Keeps only the line count passed to SetMaximum. Its starting value of -1 means the later
// "greater than 200" check also proves that SetMaximum was called.
class MaximumReporter : public ProgressReporter {
public:
    void SetMaximum(int32_t lineCount) override { maximum = lineCount; }
    void Show() override {}
    void SetPosition(int32_t) override {}
    void Close() override {}
    int32_t maximum = -1;
};

// Counts matches that do not overlap, because each search resumes after the previous match:
// Count("aaaa", "aa") is 2.
size_t Count(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(SampleCaptureTest, DefaultSettingsCutEveryKindOfSection) {
    const std::string sample = SamplePath();
    ASSERT_TRUE(test::PathExists(sample)) << sample;
    test::TempDir dir;
    // Switches into the temporary folder, so that output files named without a folder are written
    // there and can be read back through dir / e.file.
    test::ScopedCurrentDir cwd(dir.path());
    CountingObserver observer;
    MaximumReporter progress;

    RunAnalysis(sample, ExtractionSettings::Defaults(), progress, &observer);

    EXPECT_GT(progress.maximum, 200);
    const std::string separator = std::string(SectionSeparator) + "\r\n";
    struct Expected {
        Channel channel;
        const char* file;
        int sections;
        std::string_view firstLineMarker;  // every section's first line holds it here
        size_t markerColumn;
    };
    const Expected expected[] = {
        {Channel::RegisterListing, "REGISTR.TXT", 4, "CALL - REGISTER", 21},
        {Channel::NvRamDump, "UE_RAM.NVR", 3, "UE-", 1},
        {Channel::NvRamTextListing, "UE_RAM.TXT", 1, "SYS", 18},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        EXPECT_EQ(observer.started[e.channel], e.sections);
        EXPECT_EQ(observer.completed[e.channel], e.sections);
        EXPECT_EQ(observer.leftOpen[e.channel], 0);

        const std::string out = test::ReadWholeFile(dir / e.file);
        EXPECT_EQ(Count(out, separator), static_cast<size_t>(e.sections));
        // Checked first, so that the tail substr below cannot start before the beginning of the
        // text.
        ASSERT_GE(out.size(), separator.size());
        EXPECT_EQ(out.substr(out.size() - separator.size()), separator);
        // Each section begins with its start line, right after the previous separator.
        for (size_t begin = 0; begin < out.size();) {
            // markerColumn counts from 1, so the offset is begin + markerColumn - 1. The first
            // register section at byte 0 is compared from offset 20 over the 15 bytes of "CALL -
            // REGISTER". Because the output ends with a separator, the last step sets begin to
            // out.size() and the loop ends.
            EXPECT_EQ(out.compare(begin + e.markerColumn - 1, e.firstLineMarker.size(), e.firstLineMarker), 0)
                << "section at byte " << begin;
            const size_t end = out.find(separator, begin);
            if (end == std::string::npos) break;
            begin = end + separator.size();
        }
        // No 0x1A end-of-file byte from the capture may reach any output.
        EXPECT_EQ(out.find('\x1A'), std::string::npos);
    }
}

}  // namespace
}  // namespace xkt
