/*
 * Tests the batch runner and its reporting helpers. The BatchSummary cases exercise pure
 * formatters: how an output name is shown relative to the input's folder as given, per-channel
 * summary lines built from a SummaryObserver's events, and the error line with its parenthesised
 * detail. The BatchRunTest fixture calls RunBatch over real files in a TempDir from a chosen
 * current directory, recording progress calls and the text written to the error stream. Those
 * cases check that outputs land beside each input, append across inputs and repeated runs, survive
 * earlier failures, and that the start directory is restored afterwards.
 */
#include "BatchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "TempDir.h"
#include "SystemReasons.h"
#include "TestCaptures.h"

namespace xkt::cli {
namespace {

using test::PathExists;
using test::ReadWholeFile;
using test::WriteWholeFile;

// Returns an empty string when getcwd fails, for instance when the current directory has been
// removed or its path exceeds PATH_MAX.
std::string CurrentDir() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Records what a run reports, one letter per call: M(ax) S(how) P(osition) C(lose).
class RecordingProgress final : public ProgressReporter {
public:
    void SetMaximum(int32_t n) override { calls += "M" + std::to_string(n); }
    void Show() override { calls += "S"; }
    void SetPosition(int32_t n) override { calls += "P" + std::to_string(n); }
    void Close() override { calls += "C"; }
    // One string keeps the whole order of calls for one comparison: "M7SP1P2P3P4P5P6P7C" is
    // SetMaximum(7), Show, positions 1 to 7, then Close.
    std::string calls;
};

// A relative output is joined to the input's folder exactly as the input was given, an absolute
// output is kept as it is, and an empty output name is shown as standard output; "/Pelkor.xkt"
// with "R.TXT" gives "/R.TXT" with a single slash.
TEST(BatchSummary, NamesOutputsAsTheUserSeesThem) {
    struct Case {
        const char* input;
        const char* output;
        const char* shown;
    };
    const Case cases[] = {
        {"Pelkor.xkt", "REGISTR.TXT", "REGISTR.TXT"},
        {"captures/Pelkor.xkt", "REGISTR.TXT", "captures/REGISTR.TXT"},
        {"/data/Pelkor.xkt", "out/R.TXT", "/data/out/R.TXT"},
        {"captures/Pelkor.xkt", "/tmp/R.TXT", "/tmp/R.TXT"},
        {"captures/Pelkor.xkt", "", "standard output"},
        {"/Pelkor.xkt", "R.TXT", "/R.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " + " + c.output);
        EXPECT_EQ(ShownOutputName(c.input, c.output), c.shown);
    }
}

// The text listing's empty output name is shown as standard output, and leaving its section open
// adds the closing note. The two register sections are merged into one line, and the lines follow
// the channel order of the settings rather than the order of the events.
TEST(BatchSummary, OneLinePerChannelThatMatched) {
    SummaryObserver o;
    o.SectionStarted(Channel::NvRamTextListing, "");
    o.LineCopied(Channel::NvRamTextListing);
    o.SectionLeftOpen(Channel::NvRamTextListing);
    o.SectionStarted(Channel::RegisterListing, "REGISTR.TXT");
    o.LineCopied(Channel::RegisterListing);
    o.SectionCompleted(Channel::RegisterListing);
    o.SectionStarted(Channel::RegisterListing, "REGISTR.TXT");
    o.SectionCompleted(Channel::RegisterListing);

    // Channel order of the settings: registers, dump, text listing.
    EXPECT_EQ(FormatSummary("in/a.xkt", o),
              "in/a.xkt -> in/REGISTR.TXT: 2 sections, 3 lines appended\n"
              "in/a.xkt -> standard output: 1 section, 1 line appended, "
              "the last section still open at the end of the input\n");
    // An observer that saw no section gives a single "nothing appended" line instead of
    // per-channel lines.
    EXPECT_EQ(FormatSummary("a.xkt", SummaryObserver()), "a.xkt -> nothing appended\n");
}

// The full stop always follows the error text; a detail, when one is given, follows it in
// parentheses after a space.
TEST(BatchSummary, ErrorLineEndsWithTheErrorBoxFullStopAndItsDetail) {
    EXPECT_EQ(FormatErrorLine("x/a.xkt", "File not found"), "x/a.xkt: File not found.\n");
    EXPECT_EQ(FormatErrorLine("a.xkt", "I/O error 32"), "a.xkt: I/O error 32.\n");
    EXPECT_EQ(FormatErrorLine("a.xkt", "File access denied", "REGISTR.TXT: Permission denied"),
              "a.xkt: File access denied. (REGISTR.TXT: Permission denied)\n");
}

// The detail names the file concerned unless it is the input, placed as the summary places
// an output, and the system's reason.
TEST(BatchSummary, ErrorDetailNamesTheFileUnlessItIsTheInput) {
    struct Case {
        const char* what;
        std::string shown, absolute;
        EInOutError error;
        std::string detail;
    };
    // An error on the input's absolute name keeps only the system's reason, and an empty file with
    // an empty absolute name also counts as the input. A relative output is placed in the shown
    // input's folder without being matched against the input, so "x/a.xkt" from input "x/a.xkt"
    // becomes "x/x/a.xkt". Any other empty file name is standard output, and an error with no file
    // and no reason gives an empty detail.
    const Case cases[] = {
        {"the input, with a reason", "in/a.xkt", "/s/in/a.xkt", EInOutError(2, "/s/in/a.xkt", "No such file or directory"),
         "No such file or directory"},
        {"the input, no reason", "a.xkt", "/s/a.xkt", EInOutError(5, "/s/a.xkt"), ""},
        {"an input without an absolute name", "", "", EInOutError(2, "", "No such file or directory"),
         "No such file or directory"},
        {"a relative output", "in/a.xkt", "/s/in/a.xkt", EInOutError(5, "REGISTR.TXT", "Permission denied"),
         "in/REGISTR.TXT: Permission denied"},
        {"an absolute output, no reason", "a.xkt", "/s/a.xkt", EInOutError(32, "/o/UE_RAM.NVR"), "/o/UE_RAM.NVR"},
        {"an output named like the input as given", "x/a.xkt", "/s/x/a.xkt", EInOutError(32, "x/a.xkt"),
         "x/x/a.xkt"},
        {"standard output", "a.xkt", "/s/a.xkt", EInOutError(32, ""), "standard output"},
        {"no file", "a.xkt", "/s/a.xkt", EInOutError(102), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorDetail(c.shown, c.absolute, c.error), c.detail);
    }
}

// Each Run enters startDir for the call only, clears err, and after RunBatch expects the process
// to be back where it started.
class BatchRunTest : public ::testing::Test {
protected:
    // Runs the batch from `startDir` with the defaults and no summaries unless asked.
    int Run(const std::vector<std::string>& inputs, const std::string& startDir,
            bool summaries = true, const ExtractionSettings& settings = ExtractionSettings::Defaults()) {
        test::ScopedCurrentDir cd(startDir);
        err.str("");
        const int status = RunBatch(inputs, settings, progress, err, summaries);
        EXPECT_EQ(CurrentDir(), CurrentDirAfter(startDir)) << "the start directory comes back";
        return status;
    }
    // Takes getcwd's own form of the start directory, so a start path reached through a symbolic
    // link still compares equal to what CurrentDir reports after the run.
    static std::string CurrentDirAfter(const std::string& dir) {
        test::ScopedCurrentDir cd(dir);
        return CurrentDir();
    }

    test::TempDir tmp;
    // Not reset between runs, so a test with several inputs or several Run calls sees their call
    // sequences one after another.
    RecordingProgress progress;
    std::ostringstream err;
};

TEST_F(BatchRunTest, RelativeInputsResolveAgainstTheStartAndOutputsLandBesideThem) {
    ASSERT_EQ(mkdir((tmp / "start").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "captures").c_str(), 0755), 0);
    WriteWholeFile(tmp / "captures/run.xkt", test::WorkedExampleCapture());

    // Run from start, the input "../captures/run.xkt" resolves to captures, the outputs are
    // written beside it, and the summary shows them under the input's folder as it was typed.
    EXPECT_EQ(Run({"../captures/run.xkt"}, tmp / "start"), 0);
    EXPECT_EQ(ReadWholeFile(tmp / "captures/REGISTR.TXT"), test::WorkedExampleRegisters());
    EXPECT_EQ(ReadWholeFile(tmp / "captures/UE_RAM.NVR"), test::WorkedExampleDump());
    EXPECT_FALSE(PathExists(tmp / "captures/UE_RAM.TXT"));
    EXPECT_FALSE(PathExists(tmp / "start/REGISTR.TXT"));
    EXPECT_EQ(err.str(),
              "../captures/run.xkt -> ../captures/REGISTR.TXT: 1 section, 3 lines appended\n"
              "../captures/run.xkt -> ../captures/UE_RAM.NVR: 1 section, 4 lines appended\n");
    EXPECT_EQ(progress.calls, "M7SP1P2P3P4P5P6P7C");
}

TEST_F(BatchRunTest, AMissingInputIsReportedAndTheOthersAreAnalysed) {
    for (const char* dir : {"a", "b"}) {
        ASSERT_EQ(mkdir((tmp / dir).c_str(), 0755), 0);
        WriteWholeFile(tmp / dir + "/run.xkt", test::WorkedExampleCapture());
    }
    // Summaries are off here, so err holds only the error lines. A missing file in an existing
    // folder is "File not found" and one in a missing folder is "Invalid filename"; the status is
    // 1, yet the inputs after them are still analysed.
    EXPECT_EQ(Run({"a/run.xkt", "a/missing.xkt", "nofolder/x.xkt", "b/run.xkt"}, tmp.path(), false), 1);
    EXPECT_EQ(err.str(), "xktcut-batch: a/missing.xkt: File not found. (" + test::kReasonNoSuchFile + ")\n"
                         "xktcut-batch: nofolder/x.xkt: Invalid filename. (" + test::kReasonNoSuchFolder + ")\n");
    for (const char* dir : {"a", "b"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(ReadWholeFile(tmp / dir + "/REGISTR.TXT"), test::WorkedExampleRegisters());
        EXPECT_EQ(ReadWholeFile(tmp / dir + "/UE_RAM.NVR"), test::WorkedExampleDump());
    }
    EXPECT_FALSE(PathExists(tmp / "REGISTR.TXT"));
    // The progress is closed after every input, also after one that failed.
    const std::string run = "M7SP1P2P3P4P5P6P7C";
    // An input that failed to open adds only a Close, with no SetMaximum, Show or positions.
    EXPECT_EQ(progress.calls, run + "C" + "C" + run);
}

TEST_F(BatchRunTest, FailuresReportTheErrorBoxText) {
    for (const char* dir : {"folder", "ro", "same"}) ASSERT_EQ(mkdir((tmp / dir).c_str(), 0755), 0);
    WriteWholeFile(tmp / "ro/run.xkt", test::WorkedExampleCapture());
    WriteWholeFile(tmp / "same/run.xkt", test::WorkedExampleCapture());
    WriteWholeFile(tmp / "ro/REGISTR.TXT", "kept\r\n");
    // With mode 0444 the existing REGISTR.TXT cannot be opened for appending, which gives the
    // permission failure whose content is checked unchanged below.
    ASSERT_EQ(chmod((tmp / "ro/REGISTR.TXT").c_str(), 0444), 0);

    ExtractionSettings sameFile = ExtractionSettings::Defaults();
    // Naming the dump output after the input makes its open clash with the input still being read,
    // so the run fails with error 32 and the sharing reason.
    sameFile.nvRamDump.outputFileName = "run.xkt";  // the input, open while it is read

    struct Case {
        const char* name;
        std::string input;
        ExtractionSettings settings;
        std::string line;
    };
    const Case cases[] = {
        {"a folder", "folder", ExtractionSettings::Defaults(), "xktcut-batch: folder: File access denied. (" + test::kReasonFolderAsFile + ")\n"},
        {"read-only output", "ro/run.xkt", ExtractionSettings::Defaults(),
         "xktcut-batch: ro/run.xkt: File access denied. (ro/REGISTR.TXT: " + test::kReasonNoPermission + ")\n"},
        {"read-only output, absolute input", tmp / "ro/run.xkt", ExtractionSettings::Defaults(),
         "xktcut-batch: " + tmp / "ro/run.xkt" + ": File access denied. (" + tmp / "ro/REGISTR.TXT" +
             ": " + test::kReasonNoPermission + ")\n"},
        {"output names the input", "same/run.xkt", sameFile, "xktcut-batch: same/run.xkt: I/O error 32. (same/run.xkt" + test::kSharingSuffix + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({c.input}, tmp.path(), true, c.settings), 1);
        // A failed input writes its single error line and no summary, even with summaries on.
        EXPECT_EQ(err.str(), c.line) << "an error line and no summary";
    }
    EXPECT_EQ(ReadWholeFile(tmp / "ro/REGISTR.TXT"), "kept\r\n");
    EXPECT_EQ(ReadWholeFile(tmp / "same/run.xkt"), test::WorkedExampleCapture());
    // What the other channel wrote before the failure stays.
    EXPECT_EQ(ReadWholeFile(tmp / "same/REGISTR.TXT"), test::WorkedExampleRegisters());
}

TEST_F(BatchRunTest, AnEmptyInputNameNamesNoFile) {
    // Not the start directory: an empty name is no file at all, as for open(2).
    WriteWholeFile(tmp / "run.xkt", test::WorkedExampleCapture());
    // The empty name fails first with status 1, and the error line shows nothing between the
    // prefix and ": ", yet run.xkt is still analysed afterwards.
    EXPECT_EQ(Run({"", "run.xkt"}, tmp.path(), false), 1);
    EXPECT_EQ(err.str(), "xktcut-batch: : File not found. (" + test::kReasonNoSuchFile + ")\n");
    EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), test::WorkedExampleRegisters());
}

TEST_F(BatchRunTest, AbsoluteInputsAndRepeatedRunsAppend) {
    WriteWholeFile(tmp / "run.xkt", test::WorkedExampleCapture());
    const std::string other = tmp / "other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    // Run from "other" with absolute inputs, so the outputs go beside the input rather than into
    // the current directory, and naming the same input twice appends two copies of each section.
    EXPECT_EQ(Run({tmp / "run.xkt", tmp / "run.xkt"}, other, false), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"),
              test::WorkedExampleRegisters() + test::WorkedExampleRegisters());
    EXPECT_EQ(ReadWholeFile(tmp / "UE_RAM.NVR"), test::WorkedExampleDump() + test::WorkedExampleDump());
}

// The output's first trim, at its later 0x1A, brings the earlier one within 128 bytes of
// the end; the next input's open must not cut there, which would take back the first
// input's section after its summary counted it, or after its run ended with an error.
TEST_F(BatchRunTest, ALaterInputNeverTrimsWhatAnEarlierOneWrote) {
    std::string earlier(200, 'o');
    earlier[60] = '\x1A';
    earlier[80] = '\x1A';
    // Each appended dump is the input's two lines followed by a separator of 70 dashes and CRLF.
    const std::string dump = "UE-1\r\nEND\r\n" + std::string(70, '-') + "\r\n";
    ExtractionSettings settings = ExtractionSettings::Defaults();
    // In the second case the register section in a.xkt makes the run fail with 32 only after its
    // dump has already been appended.
    settings.registerListing.outputFileName = "a.xkt";  // the first input, open while it is read: 32
    struct Case {
        const char* what;
        std::string first;
        int status;
    };
    const Case cases[] = {
        {"both inputs analysed", "UE-1\r\nEND\r\n", 0},
        {"the first input ends with an error", "UE-1\r\nEND\r\nTWO" + std::string(17, ' ') + "CALL - REGISTER\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(tmp / "UE_RAM.NVR", earlier);
        WriteWholeFile(tmp / "a.xkt", c.first);
        WriteWholeFile(tmp / "b.xkt", "UE-1\r\nEND\r\n");
        EXPECT_EQ(Run({"a.xkt", "b.xkt"}, tmp.path(), false, settings), c.status);
        // The 200-byte file is cut just before its 0x1A at index 80, keeping 80 bytes, so the 0x1A
        // at index 60 sits 20 bytes from the new end. Both inputs' dumps follow it in order, and
        // the result is the same whether the first input's run succeeded or failed.
        EXPECT_EQ(ReadWholeFile(tmp / "UE_RAM.NVR"), earlier.substr(0, 80) + dump + dump);
    }
}

TEST_F(BatchRunTest, AnInputEndingInsideASectionIsSummarisedAsOpen) {
    // The input ends in the middle of a line with no newline; the copy adds CRLF, counts two lines
    // and reports the section as still open, and the status stays 0.
    WriteWholeFile(tmp / "cut.xkt", "UE-NVRAM\r\n0000: 01");
    EXPECT_EQ(Run({"cut.xkt"}, tmp.path()), 0);
    EXPECT_EQ(err.str(), "cut.xkt -> UE_RAM.NVR: 1 section, 2 lines appended, "
                         "the last section still open at the end of the input\n");
    EXPECT_EQ(ReadWholeFile(tmp / "UE_RAM.NVR"), "UE-NVRAM\r\n0000: 01\r\n");
}

TEST_F(BatchRunTest, AnEmptyInputAppendsNothing) {
    WriteWholeFile(tmp / "empty.xkt", "");
    EXPECT_EQ(Run({"empty.xkt"}, tmp.path()), 0);
    EXPECT_EQ(err.str(), "empty.xkt -> nothing appended\n");
    // With nothing to read the maximum is 0, and no positions are reported between Show and Close.
    EXPECT_EQ(progress.calls, "M0SC");
}

TEST_F(BatchRunTest, RelativeInputsFailWhenTheStartDirectoryIsGone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let a process's current folder be removed";
#endif
    WriteWholeFile(tmp / "run.xkt", test::WorkedExampleCapture());
    const std::string gone = tmp / "gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    int status = -1;
    {
        test::ScopedCurrentDir cd(gone);
        // The directory is removed while it is still current; ScopedCurrentDir restores the
        // previous one when this block ends.
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        // Called directly instead of through Run, whose check would need to enter the start
        // directory, which no longer exists. The relative input then fails as File not found,
        // while the absolute one is still analysed.
        status = RunBatch({"../run.xkt", tmp / "run.xkt"}, ExtractionSettings::Defaults(), progress, err, false);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "xktcut-batch: ../run.xkt: File not found. (" + test::kReasonNoSuchFile + ")\n");
    EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), test::WorkedExampleRegisters());
}

}  // namespace
}  // namespace xkt::cli
