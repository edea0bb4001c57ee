#include "Analysis.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <random>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ExtractionSettings.h"
#include "InOutError.h"
#include "ProgressReporter.h"
#include "TempDir.h"
#include "TextField.h"

namespace xkt {
namespace {

using test::OpenDescriptorCount;
using test::PathExists;
using test::ReadWholeFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WriteWholeFile;

// `head` padded with blanks so that `marker` begins in `column` (1-based).
std::string WithMarkerAt(std::string head, size_t column, const std::string& marker) {
    head.resize(column - 1, ' ');
    return head + marker;
}

// Lines in the shape of a real capture; each carries only the default markers its name says.
const std::string kNoise = "08:15:36  TX> 7C B9 37 0B 0D";
const std::string kRegStart =
    WithMarkerAt("08:19:24  JEDN 01", 21, "CALL - REGISTER") + "  v\xFDpis registr\xF9";
const std::string kRegLine = "  R001  STAV         = 3FC7h";
const std::string kRegLine2 = "  R002  RIZENI       = B770h";
const std::string kSlashStop = "---/ konec v\xFDpisu";  // "/" in column 4
const std::string kDumpStart = "UE-NVRAM  blok 0";
const std::string kHexLine = "0000: BF 7A 1C 5D B2 70 D2 8C";
const std::string kDumpEnd = "END  blok 0  kontroln\xED sou\xE8" "et 96AEh";
const std::string kTextStart = WithMarkerAt("08:33:20 NVRAM", 18, "SYS") + " - parametry syst\xE9mu";
const std::string kParamLine = "  P01  Jazyk obsluhy ........ CZ";

const std::string kRegOut = "REGISTR.TXT";
const std::string kDumpOut = "UE_RAM.NVR";
const std::string kTextOut = "UE_RAM.TXT";

// The lines, each ended by CR LF.
std::string Text(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// The lines followed by the separator line: one completed section.
std::string Section(std::initializer_list<std::string> lines) {
    return Text(lines) + std::string(SectionSeparator) + "\r\n";
}

class RecordingReporter : public ProgressReporter {
public:
    void SetMaximum(int32_t lineCount) override { calls.push_back("max " + std::to_string(lineCount)); }
    void Show() override { calls.push_back("show"); }
    void SetPosition(int32_t lineNumber) override { calls.push_back("pos " + std::to_string(lineNumber)); }
    void Close() override { calls.push_back("close"); }

    std::vector<std::string> calls;
};

// What a run that gets past its count reports for `lines` lines, up to line `last`.
std::vector<std::string> ProgressOf(int32_t lines, int32_t last) {
    std::vector<std::string> calls = {"max " + std::to_string(lines), "show"};
    for (int32_t i = 1; i <= last; ++i) calls.push_back("pos " + std::to_string(i));
    return calls;
}

using ExpectedFiles = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Each named file in `folder` holds exactly the expected bytes, or does not exist (nullopt).
void ExpectFiles(const TempDir& folder, const ExpectedFiles& files) {
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const bool exists = PathExists(folder / name);
        EXPECT_EQ(exists, content.has_value());
        if (exists && content) {
            EXPECT_EQ(ReadWholeFile(folder / name), *content);
        }
    }
}

class RecordingObserver : public SectionObserver {
public:
    void SectionStarted(Channel c, const std::string& fileName) override {
        events.push_back("start " + Number(c) + " " + fileName);
    }
    void LineCopied(Channel c) override { events.push_back("copy " + Number(c)); }
    void SectionCompleted(Channel c) override { events.push_back("done " + Number(c)); }
    void SectionLeftOpen(Channel c) override { events.push_back("open " + Number(c)); }

    std::vector<std::string> events;

private:
    static std::string Number(Channel c) { return std::to_string(static_cast<int>(c)); }
};

class AnalysisTest : public ::testing::Test {
protected:
    void RunOn(const std::string& bytes) {
        WriteWholeFile(input, bytes);
        RunAnalysis(input, settings, progress, &observer);
    }
    // The contents of `name` in the temporary folder, or nullopt when there is no such file.
    std::optional<std::string> Output(const std::string& name) const {
        if (!PathExists(dir / name)) return std::nullopt;
        return ReadWholeFile(dir / name);
    }

    TempDir dir;
    ScopedCurrentDir cwd{dir.path()};
    std::string input = dir / "Pelkor.xkt";
    ExtractionSettings settings = ExtractionSettings::Defaults();
    RecordingReporter progress;
    RecordingObserver observer;
};

const std::string kWorkedExample =
    Text({kNoise, kRegStart, kRegLine, kSlashStop, kDumpStart, kHexLine, kDumpEnd});

TEST_F(AnalysisTest, WorkedExampleCutsOneRegisterListingAndOneDump) {
    RunOn(kWorkedExample);

    EXPECT_EQ(Output(kRegOut), Section({kRegStart, kRegLine}));
    EXPECT_EQ(Output(kDumpOut), Section({kDumpStart, kHexLine, kDumpEnd}));
    EXPECT_EQ(Output(kTextOut), std::nullopt);
    EXPECT_EQ(progress.calls, ProgressOf(7, 7));
}

TEST_F(AnalysisTest, RunningAgainAppendsTheSameSections) {
    RunOn(kWorkedExample);
    RunAnalysis(input, settings, progress, &observer);

    const std::string reg = Section({kRegStart, kRegLine});
    const std::string dump = Section({kDumpStart, kHexLine, kDumpEnd});
    EXPECT_EQ(Output(kRegOut), reg + reg);
    EXPECT_EQ(Output(kDumpOut), dump + dump);
    EXPECT_EQ(Output(kTextOut), std::nullopt);
    std::vector<std::string> twice = ProgressOf(7, 7);
    const std::vector<std::string> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(progress.calls, twice);
}

TEST_F(AnalysisTest, ExistingOutputIsAppendedToNeverEmptied) {
    WriteWholeFile(dir / kDumpOut, "earlier run\r\n");
    RunOn(Text({kDumpStart, kDumpEnd}));
    EXPECT_EQ(Output(kDumpOut), "earlier run\r\n" + Section({kDumpStart, kDumpEnd}));
}

// One run per row with the settings changed as the row says; every default output that
// the row does not expect must not exist afterwards.
struct RunCase {
    const char* name;
    std::string input;
    std::function<void(ExtractionSettings&)> configure;
    int32_t lines;  // the count reported as maximum; every line gets its position
    std::optional<std::string> registerListing, nvRamDump, nvRamTextListing;
};

const std::string kRegStartWithSlash = WithMarkerAt("---/ JEDN 01", 21, "CALL - REGISTER");
const std::string kTextStartWithSlash = WithMarkerAt("---/ NVRAM", 18, "SYS");
// Starts every channel.
const std::string kAllThreeStart = WithMarkerAt("UE-NVRAM 0000", 18, "SYS") + "CALL - REGISTER";

const RunCase kRunCases[] = {
    {"empty input", "", nullptr, 0, {}, {}, {}},
    {"Ctrl-Z as first byte", "\x1A" + Text({kRegStart, kRegLine}), nullptr, 0, {}, {}, {}},
    {"Ctrl-Z ends the input inside a section", Text({kRegStart, kRegLine}) + "\x1A" + Text({kSlashStop}),
     nullptr, 2, Text({kRegStart, kRegLine}), {}, {}},
    {"last line without line end", Text({kDumpStart, kHexLine}) + kDumpEnd, nullptr, 3, {},
     Section({kDumpStart, kHexLine, kDumpEnd}), {}},
    {"lone CR and LF inside a line", "UE-A\rB\nC\r\nEND\r\n", nullptr, 3, {},
     Section({"UE-A", "B\nC", "END"}), {}},
    {"input ends inside a section", Text({kNoise, kRegStart, kRegLine}), nullptr, 3,
     Text({kRegStart, kRegLine}), {}, {}},
    {"stop line while inactive does nothing", Text({kSlashStop, kDumpEnd, kNoise}), nullptr, 3, {}, {}, {}},
    {"marker at another column or letter case matches nothing",
     Text({"08:20:31  Prikaz CALL - REGISTER prijat", "ue-nvram", "  UE-NVRAM", "SYS"}), nullptr, 4, {},
     {}, {}},

    // Fields cut out of short lines.
    {"short lines match an empty start text",
     Text({"abc", kNoise, "xyz/", "0123456789012345678", "01234567890123456"}),
     [](ExtractionSettings& s) { s.nvRamTextListing.start.text = ""; }, 5, {}, {},
     Section({"abc", kNoise}) + Text({"01234567890123456"})},
    {"a non-empty marker never matches a short line", Text({"CALL", "UE", "/"}),
     [](ExtractionSettings& s) { s.registerListing.start.position = 1; }, 3, {}, {}, {}},
    {"stop length longer than its text matches only where the line ends inside the field",
     Text({kRegStart, kSlashStop, "---/"}), [](ExtractionSettings& s) { s.registerListing.stop.length = 3; },
     3, Section({kRegStart, kSlashStop}), {}, {}},

    // Positions and lengths outside the line.
    {"start position 0 compares from the first character", Text({kDumpStart, kHexLine, kDumpEnd}),
     [](ExtractionSettings& s) { s.nvRamDump.start.position = 0; }, 3, {},
     Section({kDumpStart, kHexLine, kDumpEnd}), {}},
    {"negative start position keeps its length", Text({kDumpStart, kHexLine, kDumpEnd}),
     [](ExtractionSettings& s) { s.nvRamDump.start.position = -5; }, 3, {},
     Section({kDumpStart, kHexLine, kDumpEnd}), {}},
    {"negative stop position compares from the first character", Text({kRegStart, kRegLine, "/x"}),
     [](ExtractionSettings& s) { s.registerListing.stop.position = -1; }, 3, Section({kRegStart, kRegLine}),
     {}, {}},
    {"negative stop length never matches a text", Text({kDumpStart, kDumpEnd, kHexLine}),
     [](ExtractionSettings& s) { s.nvRamDump.stop.length = -1; }, 3, {}, Text({kDumpStart, kDumpEnd, kHexLine}),
     {}},
    {"stop length 0 with empty text matches every line", Text({kDumpStart, kHexLine, kDumpEnd}),
     [](ExtractionSettings& s) {
         s.nvRamDump.stop.length = 0;
         s.nvRamDump.stop.text = "";
     },
     3, {}, Section({kDumpStart}), {}},

    // Overlapping channels.
    {"a slash line stops the register listing and is copied into the open dump",
     Text({kRegStart, kDumpStart, kRegLine, kSlashStop, kHexLine, kDumpEnd}), nullptr, 6,
     Section({kRegStart, kDumpStart, kRegLine}), Section({kDumpStart, kRegLine, kSlashStop, kHexLine, kDumpEnd}),
     {}},
    {"one slash line ends both slash sections, each with its separator",
     Text({kTextStart, kRegStart, kParamLine, kSlashStop, kNoise}), nullptr, 5, Section({kRegStart, kParamLine}),
     {}, Section({kTextStart, kRegStart, kParamLine})},
    {"a line that starts every channel is copied into every file", Text({kAllThreeStart, kDumpEnd}), nullptr, 2,
     Text({kAllThreeStart, kDumpEnd}), Section({kAllThreeStart, kDumpEnd}), Text({kAllThreeStart, kDumpEnd})},

    // A start line that is also a stop line.
    {"register start line with the stop marker writes only a separator", Text({kRegStartWithSlash, kRegLine}),
     nullptr, 2, Section({}), {}, {}},
    {"text listing start line with the stop marker writes only a separator", Text({kTextStartWithSlash, kNoise}),
     nullptr, 2, {}, {}, Section({})},
    {"dump start line with its stop marker is copied before the separator", Text({"UE-1", "UE-2", kHexLine}),
     [](ExtractionSettings& s) { s.nvRamDump.stop.text = "UE-"; }, 3, {},
     Section({"UE-1"}) + Section({"UE-2"}), {}},

    // A start marker that recurs inside an open section.
    {"recurring register start continues the section",
     Text({kRegStart, kRegLine, kRegStart + " (znovu)", kRegLine2, kSlashStop}), nullptr, 5,
     Section({kRegStart, kRegLine, kRegStart + " (znovu)", kRegLine2}), {}, {}},
    {"recurring dump start continues the section", Text({"UE-0000 3F", "UE-0010 00", kDumpEnd}), nullptr, 3, {},
     Section({"UE-0000 3F", "UE-0010 00", kDumpEnd}), {}},
    {"sections of one channel follow one another",
     Text({kDumpStart, kDumpEnd, kNoise, kDumpStart + "x", kHexLine, kDumpEnd}), nullptr, 6, {},
     Section({kDumpStart, kDumpEnd}) + Section({kDumpStart + "x", kHexLine, kDumpEnd}), {}},
};

TEST_F(AnalysisTest, RunCases) {
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        ScopedCurrentDir inCase(caseDir.path());
        const std::string caseInput = caseDir / "Pelkor.xkt";
        WriteWholeFile(caseInput, c.input);
        ExtractionSettings s = ExtractionSettings::Defaults();
        if (c.configure) c.configure(s);
        RecordingReporter reporter;

        RunAnalysis(caseInput, s, reporter);

        EXPECT_EQ(reporter.calls, ProgressOf(c.lines, c.lines));
        ExpectFiles(caseDir, {{kRegOut, c.registerListing}, {kDumpOut, c.nvRamDump}, {kTextOut, c.nvRamTextListing}});
    }
}

// The run's steps written out plainly over lines already split, with the field rules of
// CutSubstring and TextEquals: what each channel's file should hold afterwards (no entry
// for a channel that never started).
std::map<Channel, std::string> ModelRun(const std::vector<std::string>& lines, const ExtractionSettings& s) {
    std::map<Channel, std::string> files;
    std::map<Channel, bool> active;
    const auto matches = [](const std::string& line, const MarkerField& m) {
        return TextEquals(CutSubstring(line, m.position, m.length), m.text);
    };
    for (const std::string& line : lines) {
        for (Channel c : kTestOrder) {
            const bool start = matches(line, s[c].start), stop = matches(line, s[c].stop);
            if (start && !active[c]) {
                active[c] = true;
                files[c];
            }
            if (active[c] && (c == Channel::NvRamDump || !stop)) files[c] += line + "\r\n";
            if (stop && active[c]) {
                active[c] = false;
                files[c] += std::string(SectionSeparator) + "\r\n";
            }
        }
    }
    return files;
}

// Random short lines and random markers over a small alphabet, so that positions below 1,
// lengths of 0 or less, fields past the line's end, empty texts and overlapping sections
// all occur; the files must be those of the plain model.
TEST_F(AnalysisTest, AgreesWithAPlainModelOnRandomMarkersAndLines) {
    std::mt19937 random(20010314);
    const auto number = [&](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    const std::string alphabet("UE-ND/S \xE8\0", 10);  // NUL bytes pass through like any other
    const auto text = [&](int maxLength) {
        std::string t(static_cast<size_t>(number(0, maxLength)), ' ');
        for (char& ch : t) ch = alphabet[static_cast<size_t>(number(0, static_cast<int>(alphabet.size()) - 1))];
        return t;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ExtractionSettings s;
        for (Channel c : kTestOrder) {
            for (MarkerField* m : {&s[c].start, &s[c].stop}) {
                m->position = number(-2, 5);
                m->length = number(-1, 3);
                m->text = text(2);
            }
            s[c].outputFileName = "OUT" + std::to_string(static_cast<int>(c)) + ".TXT";
        }
        std::vector<std::string> lines;
        std::string bytes;
        for (int i = number(0, 30); i > 0; --i) {
            lines.push_back(text(6));
            bytes += lines.back() + "\r\n";
        }
        TempDir caseDir;
        ScopedCurrentDir inCase(caseDir.path());
        WriteWholeFile(caseDir / "in.xkt", bytes);
        RecordingReporter reporter;

        RunAnalysis(caseDir / "in.xkt", s, reporter);

        const std::map<Channel, std::string> expected = ModelRun(lines, s);
        for (Channel c : kTestOrder) {
            const std::string name = caseDir / s[c].outputFileName;
            SCOPED_TRACE(s[c].outputFileName);
            const auto it = expected.find(c);
            ASSERT_EQ(PathExists(name), it != expected.end());
            if (it != expected.end()) {
                EXPECT_EQ(ReadWholeFile(name), it->second);
            }
        }
    }
}

// Channels that share one output file show the test order 3, 1, 2: a channel tested
// earlier on a line closes the shared file before a later one opens it.
TEST_F(AnalysisTest, SharedFileHandedOnWithinOneLineInTestOrder) {
    struct Case {
        const char* name;
        Channel first, second;  // first's section ends on the line where second's starts
        std::string input;
        std::string expected;
    };
    const std::string handOver = WithMarkerAt("---/ NVRAM/JEDN 01", 21, "CALL - REGISTER");  // stops 3, starts 1
    const std::string dumpAfterReg = "UE-/";  // stops 1, starts 2
    const Case cases[] = {
        {"text listing to register listing", Channel::NvRamTextListing, Channel::RegisterListing,
         Text({kTextStart, kParamLine, handOver, kRegLine, "---# konec"}),
         Section({kTextStart, kParamLine}) + Section({handOver, kRegLine})},
        {"register listing to dump", Channel::RegisterListing, Channel::NvRamDump,
         Text({kRegStart, kRegLine, dumpAfterReg, kHexLine, kDumpEnd}),
         Section({kRegStart, kRegLine}) + Section({dumpAfterReg, kHexLine, kDumpEnd})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        ScopedCurrentDir inCase(caseDir.path());
        ExtractionSettings s = ExtractionSettings::Defaults();
        s[c.first].outputFileName = "SHARED.TXT";
        s[c.second].outputFileName = "SHARED.TXT";
        // The register listing that starts on the hand-over line must not stop there too.
        if (c.second == Channel::RegisterListing) s.registerListing.stop.text = "#";
        WriteWholeFile(caseDir / "in.xkt", c.input);
        RecordingReporter reporter;

        RunAnalysis(caseDir / "in.xkt", s, reporter);

        EXPECT_EQ(ReadWholeFile(caseDir / "SHARED.TXT"), c.expected);
    }
}

TEST_F(AnalysisTest, ObserverSeesEveryStepInTestOrder) {
    settings.nvRamDump.outputFileName = "V\xDDPIS.NVR";
    RunOn(Text({kAllThreeStart, kSlashStop, kDumpEnd, kNoise, kDumpStart, "UE-0010 00"}));

    const std::vector<std::string> expected = {
        // line 1 starts all three channels, tested in the order 3, 1, 2
        "start 3 UE_RAM.TXT", "copy 3", "start 1 REGISTR.TXT", "copy 1", "start 2 V\xC3\x9DPIS.NVR", "copy 2",
        // line 2 ends both slash sections; the dump copies it
        "done 3", "done 1", "copy 2",
        // line 3 ends the dump, with its stop line
        "copy 2", "done 2",
        // line 5 starts a dump, line 6 repeats its start marker inside it, and the end of
        // the input leaves it open
        "start 2 V\xC3\x9DPIS.NVR", "copy 2", "copy 2", "open 2"};
    EXPECT_EQ(observer.events, expected);
}

TEST_F(AnalysisTest, OutputNamesAreWindows1250ConvertedToUtf8) {
    settings.registerListing.outputFileName = "V\xDDPIS.TXT";
    settings.nvRamDump.outputFileName = "\x8A" "T\x9D" "ASTN\xDD.NVR";  // Š, ť
    RunOn(kWorkedExample);

    EXPECT_EQ(ReadWholeFile(dir / "V\xC3\x9DPIS.TXT"), Section({kRegStart, kRegLine}));
    EXPECT_EQ(ReadWholeFile(dir / "\xC5\xA0T\xC5\xA5" "ASTN\xC3\x9D.NVR"), Section({kDumpStart, kHexLine, kDumpEnd}));
    EXPECT_FALSE(PathExists(dir / "V\xDDPIS.TXT"));
}

TEST_F(AnalysisTest, RelativeOutputNamesResolveAgainstTheCurrentDirectory) {
    const std::string work = dir / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((work + "/sub").c_str(), 0755), 0);
    settings.nvRamDump.outputFileName = "sub/UE_RAM.NVR";
    WriteWholeFile(input, kWorkedExample);
    {
        ScopedCurrentDir inWork(work);
        RunAnalysis(input, settings, progress);
    }
    EXPECT_EQ(ReadWholeFile(work + "/REGISTR.TXT"), Section({kRegStart, kRegLine}));
    EXPECT_EQ(ReadWholeFile(work + "/sub/UE_RAM.NVR"), Section({kDumpStart, kHexLine, kDumpEnd}));
    EXPECT_FALSE(PathExists(dir / kRegOut));
    EXPECT_FALSE(PathExists(dir / kDumpOut));
}

// One failing run per row. Every row checks the error code, the progress reported up to
// the failing line, the files left behind, and that no descriptor stays open.
struct FailureCase {
    const char* name;
    std::optional<std::string> input;  // nullopt: the input file does not exist
    std::function<void(ExtractionSettings&, const TempDir&)> configure;
    int code;
    std::optional<std::pair<int32_t, int32_t>> progress;  // lines, last position; nullopt: none
    ExpectedFiles files;  // in the folder
};

const std::string kReadOnlyOld = "old section\r\n";

const FailureCase kFailureCases[] = {
    {"missing input", std::nullopt, nullptr, ioerr::kFileNotFound, std::nullopt,
     {{kRegOut, std::nullopt}, {kDumpOut, std::nullopt}, {kTextOut, std::nullopt}}},
#ifndef _WIN32  // FIFOs are a POSIX matter
    {"a FIFO as input, which the two passes cannot both read", std::nullopt,
     [](ExtractionSettings&, const TempDir& d) { mkfifo((d / "Pelkor.xkt").c_str(), 0666); }, 132, std::nullopt,
     {{kRegOut, std::nullopt}, {kDumpOut, std::nullopt}, {kTextOut, std::nullopt}}},
#endif
    {"output in a missing folder fails at its start line, keeping what others wrote",
     Text({kDumpStart, kHexLine, kRegStart, kRegLine, kDumpEnd}),
     [](ExtractionSettings& s, const TempDir& d) { s.registerListing.outputFileName = d / "chyb\xED/REG.TXT"; },
     ioerr::kPathNotFound, std::pair{5, 3},
     {{kDumpOut, Text({kDumpStart, kHexLine})}, {"chyb\xC3\xAD", std::nullopt}}},
    {"overlapping sections of two channels sharing a file",
     Text({kRegStart, kRegLine, kDumpStart, kHexLine, kDumpEnd}),
     [](ExtractionSettings& s, const TempDir&) { s.nvRamDump.outputFileName = kRegOut; },
     ioerr::kSharingViolation, std::pair{5, 3}, {{kRegOut, Text({kRegStart, kRegLine, kDumpStart})}}},
    {"a dump ending where a register listing starts in the same file",
     Text({kDumpStart, WithMarkerAt("END  JEDN 01", 21, "CALL - REGISTER"), kNoise}),
     [](ExtractionSettings& s, const TempDir&) { s.nvRamDump.outputFileName = kRegOut; },
     ioerr::kSharingViolation, std::pair{3, 2}, {{kRegOut, Text({kDumpStart})}}},
    {"output naming the input", Text({kNoise, kDumpStart, kDumpEnd}),
     [](ExtractionSettings& s, const TempDir&) { s.nvRamDump.outputFileName = "Pelkor.xkt"; },
     ioerr::kSharingViolation, std::pair{3, 2}, {{"Pelkor.xkt", Text({kNoise, kDumpStart, kDumpEnd})}}},
    {"read-only output", Text({kDumpStart, kRegStart, kRegLine}),
     [](ExtractionSettings&, const TempDir& d) {
         WriteWholeFile(d / kRegOut, kReadOnlyOld);
         chmod((d / kRegOut).c_str(), 0444);
     },
     ioerr::kAccessDenied, std::pair{3, 2}, {{kRegOut, kReadOnlyOld}, {kDumpOut, Text({kDumpStart})}}},
    {"output naming a folder", Text({kDumpStart, kRegStart}),
     [](ExtractionSettings& s, const TempDir& d) {
         mkdir((d / "SLOZKA").c_str(), 0755);
         s.registerListing.outputFileName = "SLOZKA";
     },
     ioerr::kAccessDenied, std::pair{2, 2}, {{kDumpOut, Text({kDumpStart})}}},
    {"full device", Text({kDumpStart, kHexLine, kRegStart, kRegLine}),
     [](ExtractionSettings& s, const TempDir&) { s.registerListing.outputFileName = "/dev/full"; },
     ioerr::kDiskFull, std::pair{4, 3}, {{kDumpOut, Text({kDumpStart, kHexLine})}}},
};

TEST_F(AnalysisTest, FailureCases) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        ScopedCurrentDir inCase(caseDir.path());
        const std::string caseInput = caseDir / "Pelkor.xkt";
        if (c.input) WriteWholeFile(caseInput, *c.input);
        ExtractionSettings s = ExtractionSettings::Defaults();
        if (c.configure) c.configure(s, caseDir);
        RecordingReporter reporter;
        const int descriptorsBefore = OpenDescriptorCount();

        try {
            RunAnalysis(caseInput, s, reporter);
            ADD_FAILURE() << "no error raised";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), c.code);
        }

        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
        if (c.progress)
            EXPECT_EQ(reporter.calls, ProgressOf(c.progress->first, c.progress->second));
        else
            EXPECT_TRUE(reporter.calls.empty());
        ExpectFiles(caseDir, c.files);
    }
}

TEST_F(AnalysisTest, SharedFileTakesNonOverlappingSectionsOneAfterAnother) {
    settings.nvRamDump.outputFileName = kRegOut;
    RunOn(Text({kRegStart, kRegLine, kSlashStop, kDumpStart, kHexLine, kDumpEnd, kRegStart}));

    EXPECT_EQ(Output(kRegOut),
              Section({kRegStart, kRegLine}) + Section({kDumpStart, kHexLine, kDumpEnd}) + Text({kRegStart}));
}

// An output whose tail holds two 0x1A bytes: the first open cuts it at the later one, which
// brings the earlier one within 128 bytes of the end. A later open of the same file in the
// run must not cut there, which would take back the sections written since.
TEST_F(AnalysisTest, LaterOpenNeverCutsWhatTheRunWrote) {
    std::string earlier(200, 'o');
    earlier[60] = '\x1A';
    earlier[80] = '\x1A';
    const std::string kept = earlier.substr(0, 80);
    const std::string dumpAfterReg = "UE-/";  // stops the register listing, starts a dump
    struct Case {
        const char* name;
        std::string dumpOut;  // the dump's output name, another name of the register listing's file
        std::string input;
        std::string expected;
    };
    // Sections short enough to leave the earlier 0x1A within 128 bytes of the end.
    const Case cases[] = {
        {"one channel, two sections", kDumpOut, Text({"S1", kSlashStop, "S2", kSlashStop}),
         kept + Section({"S1"}) + Section({"S2"})},
        {"two channels, one file under two names", "./" + kRegOut, Text({"S1", dumpAfterReg, "END"}),
         kept + Section({"S1"}) + Section({dumpAfterReg, "END"})},
    };
    settings.registerListing.start = {1, 1, "S"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(dir / kRegOut, earlier);
        settings.nvRamDump.outputFileName = c.dumpOut;
        RunOn(c.input);
        EXPECT_EQ(Output(kRegOut), c.expected);
    }
}

// More than one buffer of lines before the failure: everything written reaches the file.
TEST_F(AnalysisTest, LongSectionBeforeAFailureIsKeptWhole) {
    std::string bytes = Text({kDumpStart});
    std::string expected = bytes;
    for (int i = 0; i < 50; ++i) {
        const std::string line = kHexLine + " " + std::to_string(i);
        bytes += Text({line});
        expected += Text({line});
    }
    bytes += Text({kRegStart});
    settings.registerListing.outputFileName = dir / "missing/REG.TXT";
    WriteWholeFile(input, bytes);

    EXPECT_THROW(RunAnalysis(input, settings, progress), EInOutError);
    EXPECT_EQ(Output(kDumpOut), expected);
}

}  // namespace
}  // namespace xkt
