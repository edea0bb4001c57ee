// The line-oriented file layer's reading, writing, appending and closing.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include "FileShareTable.h"
#endif
#include "LineFileTestSupport.h"

namespace xkt::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// ---- The text model -----------------------------------------------------------------

struct LineCase {
    // Label of the case: PrintTo prints it, and the name generator below turns it into the test's
    // name.
    const char* what;
    // The file's exact bytes, control characters included, written as they stand.
    std::string bytes;
    // The lines a reader must give for those bytes, in order and without their line ends.
    Lines lines;
};

// GoogleTest finds this overload for the parameter type, so a failure shows the short label
// instead of the raw bytes, which hold CR, LF, NUL and 0x1A.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

// Every LineCase below runs through both tests of this fixture, so the whole-line read, the view,
// the skip and the count are held to one table.
class LineModelTest : public LineFileTest, public ::testing::WithParamInterface<LineCase> {};

// ReadLines is the reference reader for every other test in this file, so this case table is what
// anchors it.
TEST_P(LineModelTest, ReadsTheLinesOfTheTextModel) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ReadLines(MakeFile("in.txt", c.bytes)), c.lines);
}

// The line as a view, or skipped, follows the same model.
TEST_P(LineModelTest, ViewsAndSkipsTheLinesOfTheTextModel) {
    const LineCase& c = GetParam();
    const std::string path = MakeFile("in.txt", c.bytes);
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    // The loops stop one line past the expected count, so a reader that never reaches its end
    // makes the comparison fail instead of looping for ever.
    Lines viewed;
    // One spill string is handed to every call; each view is copied into a std::string by
    // emplace_back at once, so a later call cannot change a line already collected.
    std::string spill;
    while (!f.AtEndOfFile() && viewed.size() <= c.lines.size()) viewed.emplace_back(f.ReadTextLineView(spill));
    EXPECT_EQ(viewed, c.lines);
    // Opening an open LineFile closes it first, so this starts again at the first line.
    f.OpenForReading();
    size_t skipped = 0;
    // The same bound as above: a skip that never reaches the end stops at one line too many.
    while (!f.AtEndOfFile() && skipped <= c.lines.size()) {
        f.SkipTextLine();
        ++skipped;
    }
    EXPECT_EQ(skipped, c.lines.size());
    f.OpenForReading();
    // From the first line the count is every line of the case, and the test expects the count to
    // leave the file at its end.
    EXPECT_EQ(f.CountRemainingLines(), static_cast<int64_t>(c.lines.size()));
    EXPECT_TRUE(f.AtEndOfFile());
    f.CloseLineFile();
}

// Sized against the 128-byte read buffer: k127 + "\r" puts the CR at offset 127, the last byte of
// the first buffer, so its LF, Ctrl-Z or next byte lies in the second.
const std::string k127(127, 'x');
// Fills one buffer exactly with no line end, so the line must continue into the next refill.
const std::string k128(128, 'y');

// Among the rules shown: CR alone ends a line, LF alone is an ordinary byte unless it follows a
// CR, and the first 0x1A ends the content wherever it lies.
INSTANTIATE_TEST_SUITE_P(
    TextModel, LineModelTest,
    ::testing::Values(
        LineCase{"empty file", "", {}},
        LineCase{"Ctrl-Z first", "\x1A" "A\r\n", {}},
        LineCase{"CR LF after each line", "A\r\nB\r\n", {"A", "B"}},
        LineCase{"no line end after the last", "A\r\nB", {"A", "B"}},
        LineCase{"two line ends at the end", "A\r\n\r\n", {"A", ""}},
        LineCase{"CR LF alone", "\r\n", {""}},
        LineCase{"CR alone", "\r", {""}},
        LineCase{"CR ends a line", "A\rB", {"A", "B"}},
        LineCase{"CR CR", "A\r\r", {"A", ""}},
        LineCase{"LF before CR is a byte", "A\n\rB", {"A\n", "B"}},
        LineCase{"LF alone is a byte", "A\nB\n", {"A\nB\n"}},
        LineCase{"Ctrl-Z ends the content", "A\r\nB\x1A" "C\r\n", {"A", "B"}},
        LineCase{"Ctrl-Z after CR", "A\r\x1A\r\n", {"A"}},
        LineCase{"Ctrl-Z after CR LF", "A\r\n\x1A", {"A"}},
        LineCase{"NUL and high bytes", "\0\x80\xFF\r\n"s, {"\0\x80\xFF"s}},
        LineCase{"CR last in the buffer, LF first in the next", k127 + "\r\nB", {k127, "B"}},
        LineCase{"CR last in the buffer, LF first and last in the next", k127 + "\r\n", {k127}},
        LineCase{"CR last in the buffer, Ctrl-Z next", k127 + "\r\x1A" "C", {k127}},
        LineCase{"CR last in the buffer, a byte next", k127 + "\rB", {k127, "B"}},
        LineCase{"CR last in the buffer, then the physical end", k127 + "\r", {k127}},
        LineCase{"CR last in the second buffer, LF first in the third", k128 + k127 + "\r\nB",
                 {k128 + k127, "B"}},
        LineCase{"a whole buffer without a line end", k128 + "\r\nB", {k128, "B"}},
        LineCase{"Ctrl-Z first in the second buffer", k128 + "\x1A" "C", {k128}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
        std::string name;
        // Each character that is not a letter or digit becomes '_', as test names allow no other;
        // "CR LF alone" becomes CR_LF_alone. The cast to unsigned char keeps high bytes out of
        // isalnum's undefined range.
        for (const char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Random bytes, rich in line ends and 0x1A at every place in and across buffers: every way
// of reading a line, mixed in one pass, gives the lines that ReadTextLine alone gives.
TEST_F(LineFileTest, EveryWayOfReadingALineAgrees) {
    // A fixed seed makes every run draw the same 300 files, so a failure can be found again by its
    // round number.
    unsigned state = 12345;
    const auto next = [&](unsigned bound) {
        // Each call advances the state; the draw drops the low eight bits and reduces the rest
        // modulo bound, giving a value in [0, bound).
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    // Index 4 is the 0x1A; next(4) never reaches it, so every round divisible by 3 has no Ctrl-Z
    // and reads to the physical end.
    const std::string alphabet = "AB\r\n\x1A";
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Up to 699 bytes, more than five 128-byte buffers, so line ends and 0x1A fall at every
        // place in and across refills.
        std::string bytes(next(700), ' ');
        for (char& ch : bytes) ch = alphabet[next(round % 3 == 0 ? 4 : 5)];  // a third without 0x1A
        const std::string path = MakeFile("in.txt", bytes);
        // The lines of plain ReadTextLine are the reference the mixed pass must match.
        const Lines expected = ReadLines(path);

        LineFile f;
        f.BindFileName(path);
        f.OpenForReading();
        Lines mixed;
        std::string spill, line;
        while (!f.AtEndOfFile() && mixed.size() <= expected.size()) {
            // Each line is read in a way drawn anew: as a view, into one reused string, or
            // skipped.
            switch (next(3)) {
            case 0: mixed.emplace_back(f.ReadTextLineView(spill)); break;
            // The comma keeps the read and the push in one statement; push_back copies line, which
            // the next read overwrites.
            case 1: f.ReadTextLine(line), mixed.push_back(line); break;
            // A skip gives no text, so the expected line is pushed in its place to keep positions
            // aligned; past the expected count "?" is pushed, which fails the comparison.
            default: f.SkipTextLine(), mixed.push_back(mixed.size() < expected.size() ? expected[mixed.size()] : "?");
            }
        }
        EXPECT_EQ(mixed, expected);
        EXPECT_TRUE(f.AtEndOfFile());
        // At the end a view is empty, as ReadTextLine is.
        EXPECT_EQ(f.ReadTextLineView(spill), "");

        // Counted from any line on, the rest are the lines still to come.
        const size_t start = next(static_cast<unsigned>(expected.size()) + 1);
        // start is drawn from 0 to the line count inclusive, so counting from the first line and
        // from the very end are both tried.
        f.OpenForReading();
        for (size_t i = 0; i < start; ++i) f.SkipTextLine();
        // With 5 lines and start 2, two skips leave 3 lines to count.
        EXPECT_EQ(f.CountRemainingLines(), static_cast<int64_t>(expected.size() - start)) << "from line " << start;
        EXPECT_TRUE(f.AtEndOfFile());
        f.CloseLineFile();
    }
}

// A viewed line comes out whole wherever it lies against the 128-byte buffers: in one,
// across one refill or two, with its CR last in a buffer and its LF first in the next, at
// the physical end or before a Ctrl-Z. The views agree with ReadTextLine line by line.
TEST_F(LineFileTest, ViewedLinesAgreeAcrossBufferBoundaries) {
    // Each file gets a name of its own from this counter.
    int files = 0;
    // Length of a line placed before the tested one; with 126 the tested line starts at offset
    // 128, first in the second buffer; with 127 the CR of the first line is byte 127 and its LF
    // byte 128.
    for (const size_t before : {0u, 1u, 60u, 126u, 127u}) {
        // Lengths around one, two and three buffers, so a line fits in one buffer or spans one
        // refill or two.
        for (const size_t length : {0u, 1u, 66u, 127u, 128u, 129u, 130u, 200u, 254u, 255u, 256u, 257u, 400u}) {
            // The tested line ends in CR LF, a lone CR, nothing (it runs into "next"), CR then
            // Ctrl-Z, or Ctrl-Z alone.
            for (const char* end : {"\r\n", "\r", "", "\r\x1A", "\x1A"}) {
                // With before at 0 no line comes first and the tested line starts at offset 0.
                std::string bytes = std::string(before, 'p') + (before ? "\r\n" : "");
                for (size_t i = 0; i < length; ++i) bytes += char('a' + i % 26);
                bytes += end;
                // Two lines follow, the last without a line end; after a Ctrl-Z neither is part of
                // the content.
                bytes += "next\r\nlast";
                SCOPED_TRACE("before " + std::to_string(before) + ", length " + std::to_string(length) +
                             ", end " + std::to_string(std::string(end).size()));
                const std::string path = MakeFile("in" + std::to_string(files++) + ".txt", bytes);
                const Lines expected = ReadLines(path);
                LineFile f;
                f.BindFileName(path);
                f.OpenForReading();
                Lines viewed;
                // The spill string starts with content of its own; the views must not depend on it
                // being empty.
                std::string spill = "stale";
                while (!f.AtEndOfFile() && viewed.size() <= expected.size())
                    viewed.emplace_back(f.ReadTextLineView(spill));
                f.CloseLineFile();
                EXPECT_EQ(viewed, expected);
            }
        }
    }
}

// Appends `bytes` to `path` through a descriptor of its own, as another program would.
void AppendBehindTheReader(const std::string& path, const std::string& bytes) {
    // A second open of the file in binary append mode, so the LineFile's descriptor and buffer are
    // untouched and the bytes land as given.
    std::ofstream raw(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(raw.is_open());
    // Flushed here, so the bytes are in the file before the reader's next call.
    ASSERT_TRUE(raw.write(bytes.data(), std::streamsize(bytes.size())).flush());
}

// A viewed line whose CR LF fills the buffer reads nothing ahead either.
TEST_F(LineFileTest, AViewedLineEndingAtTheBufferEndReadsNothingAhead) {
    // 126 bytes and CR LF make 128, exactly one buffer.
    const std::string path = MakeFile("grow.txt", std::string(126, 'x') + "\r\n");
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    std::string spill;
    EXPECT_EQ(f.ReadTextLineView(spill), std::string(126, 'x'));
    AppendBehindTheReader(path, "B\r\n");
    // False only if no read had yet met the physical end: once met, the end stays, and the
    // appended line would be lost.
    EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLineView(spill), "B");
    EXPECT_TRUE(f.AtEndOfFile());
    f.CloseLineFile();
}

TEST_F(LineFileTest, LongLinesAreReturnedWholeAndTheNextLineStartsRight) {
    // Lengths just under, at and well past two 128-byte buffers.
    for (const size_t length : {255u, 256u, 1000u}) {
        SCOPED_TRACE(length);
        std::string a(length, 'a');
        // A cycling alphabet, so a chunk out of place or doubled changes the line's content.
        for (size_t i = 0; i < length; ++i) a[i] = static_cast<char>('a' + i % 26);
        const std::string b(length, 'b');
        // The last line has no line end, so it ends at the physical end.
        EXPECT_EQ(ReadLines(MakeFile("long.txt", a + "\r\n" + b + "\r\nC")), (Lines{a, b, "C"}));
    }
}

TEST_F(LineFileTest, NoLinesMeansAtEndRightAfterOpening) {
    // Three contents without a line: nothing at all, a lone Ctrl-Z, and a Ctrl-Z before a whole
    // line.
    for (const std::string& bytes : {""s, "\x1A"s, "\x1A\r\nA"s}) {
        LineFile f;
        f.BindFileName(MakeFile("e.txt", bytes));
        f.OpenForReading();
        EXPECT_TRUE(f.AtEndOfFile());
        f.CloseLineFile();
    }
}

TEST_F(LineFileTest, AtTheEndReadTextLineGivesEmptyAndConsumesNothing) {
    LineFile f;
    // The Ctrl-Z after B hides "C\r\n".
    f.BindFileName(MakeFile("z.txt", "A\r\nB\x1A" "C\r\n"));
    f.OpenForReading();
    EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "A");
    EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "B");
    EXPECT_TRUE(f.AtEndOfFile());
    // Past the end each read gives an empty line, and the file stays at its end.
    EXPECT_EQ(f.ReadTextLine(), "");
    EXPECT_EQ(f.ReadTextLine(), "");
    EXPECT_TRUE(f.AtEndOfFile());
    f.CloseLineFile();
}

TEST_F(LineFileTest, AtEndOfFileConsumesNothing) {
    LineFile f;
    f.BindFileName(MakeFile("a.txt", "A\r\nB"));
    f.OpenForReading();
    // Asking three times moves nothing; the next read still gets A, then B without a line end.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "A");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "B");
    EXPECT_TRUE(f.AtEndOfFile());
    f.CloseLineFile();
}

// The buffer is refilled only when a byte is needed: bytes that arrive after a line whose
// line end emptied the buffer are still read.
TEST_F(LineFileTest, ReadsNothingAheadOfTheLine) {
    const std::string path = MakeFile("grow.txt", "A\r\n");
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    EXPECT_EQ(f.ReadTextLine(), "A");
    // Appended after A's line end emptied the buffer, before anything asked for another byte.
    AppendBehindTheReader(path, "B\r\n");
    EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "B");
    f.CloseLineFile();
}

// A line whose CR LF fills its buffer exactly leaves the buffer empty: the next buffer is
// read by the following AtEndOfFile, so bytes that arrive in between are still read.
TEST_F(LineFileTest, ALineEndingAtTheBufferEndReadsNothingAhead) {
    const std::string path = MakeFile("grow.txt", std::string(126, 'x') + "\r\n");
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    EXPECT_EQ(f.ReadTextLine(), std::string(126, 'x'));
    AppendBehindTheReader(path, "B\r\n");
    EXPECT_FALSE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "B");
    EXPECT_TRUE(f.AtEndOfFile());
    f.CloseLineFile();
}

// A read that returns no bytes marks the physical end, which then behaves as a 0x1A:
// bytes appended afterwards are never read.
TEST_F(LineFileTest, ThePhysicalEndStaysTheEnd) {
    // No line end: reading A runs into the physical end.
    const std::string path = MakeFile("grow.txt", "A");
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    EXPECT_EQ(f.ReadTextLine(), "A");
    AppendBehindTheReader(path, "B\r\n");
    // The appended line is never read: the end already met stays the end.
    EXPECT_TRUE(f.AtEndOfFile());
    EXPECT_EQ(f.ReadTextLine(), "");
    f.CloseLineFile();
}

TEST_F(LineFileTest, ReadTextLineReusesTheCallersCapacity) {
    LineFile f;
    // The 1000-byte first line grows the caller's string; the shorter lines after it fit in that
    // capacity.
    f.BindFileName(MakeFile("cap.txt", std::string(1000, 'a') + "\r\nb\r\nccc\r\n"));
    f.OpenForReading();
    std::string line;
    f.ReadTextLine(line);
    const char* data = line.data();
    f.ReadTextLine(line);
    EXPECT_EQ(line, "b");
    f.ReadTextLine(line);
    EXPECT_EQ(line, "ccc");
    // An unchanged data pointer shows that no line after the first reallocated the string.
    EXPECT_EQ(line.data(), data);
    f.CloseLineFile();
}

// ---- Writing ------------------------------------------------------------------------

TEST_F(LineFileTest, EveryWrittenLineEndsInCrLfAndBytesPassUnchanged) {
    std::string all;
    // All 256 byte values, CR, LF, NUL and 0x1A among them, in one line.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    f.WriteTextLine("");
    f.WriteTextLine("A");
    f.WriteTextLine(all);
    f.CloseLineFile();
    // Each byte passes as it is; only a CR LF is added after each line.
    EXPECT_EQ(ReadWholeFile(path), "\r\nA\r\n" + all + "\r\n");
}

TEST_F(LineFileTest, AnEmptyLineWritesCrLfOnly) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    f.WriteTextLine("");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "\r\n");
}

TEST_F(LineFileTest, ThreeHundredBytesWritten256OnDiskBeforeClose) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    // Three lines make 300 bytes; the test expects two whole 128-byte blocks, 256 bytes, on disk,
    // and the other 44 to be written only by the close.
    const std::string line(98, 'L');  // 100 bytes with its CR LF
    for (int i = 0; i < 3; ++i) f.WriteTextLine(line);
    EXPECT_EQ(FileSize(path), 256);
    f.CloseLineFile();
    EXPECT_EQ(FileSize(path), 300);
}

TEST_F(LineFileTest, ADiskFileReceivesWholeBlocksWhileLinesAreWritten) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    std::string expected;
    for (size_t length : {0u, 5u, 126u, 127u, 128u, 300u, 1000u, 3u}) {
        const std::string line(length, static_cast<char>('a' + length % 26));
        f.WriteTextLine(line);
        expected += line + "\r\n";
        // Only whole blocks are on disk: after the lines of 0, 5 and 126 bytes, 2 + 7 + 128 = 137
        // bytes are written and 128 are in the file.
        EXPECT_EQ(FileSize(path), static_cast<long long>(expected.size() / 128 * 128));
    }
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(LineFileTest, CreateForWritingEmptiesAnExistingFileAtOnce) {
    const std::string path = MakeFile("out.txt", "old content\r\n");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    // The file is already empty at the open, before any line is written.
    EXPECT_EQ(FileSize(path), 0);
    f.WriteTextLine("new");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "new\r\n");
}

TEST_F(LineFileTest, CreateForWritingCreatesAMissingFile) {
    const std::string path = Path("new.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    EXPECT_TRUE(FileNameExists(path));
    f.CloseLineFile();
    EXPECT_EQ(FileSize(path), 0);
}

TEST_F(LineFileTest, ARelativeNameResolvesWhenOpenedNotWhenBound) {
    const std::string sub = Path("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
    LineFile f;
    // A relative name is kept as given; it is resolved in sub at the open, and the writes after
    // the directory is restored still go to that file.
    f.BindFileName("rel.txt");
    {
        ScopedCurrentDir cd(sub);
        f.CreateForWriting();
    }
    f.WriteTextLine("x");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(sub + "/rel.txt"), "x\r\n");
}

// ---- Appending and the Ctrl-Z trim ------------------------------------------------

struct AppendCase {
    const char* what;
    std::string before;
    // The whole file after the open for appending, one line "A" and the close.
    std::string after;  // after appending the line "A"
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.what; }

class AppendTest : public LineFileTest, public ::testing::WithParamInterface<AppendCase> {};

// Only the first Ctrl-Z within the last 128 bytes counts; the file is cut there and the line goes
// after.
TEST_P(AppendTest, TrimsAtTheFirstCtrlZOfTheLast128BytesThenAppends) {
    const AppendCase& c = GetParam();
    const std::string path = MakeFile("app.txt", c.before);
    LineFile f;
    f.BindFileName(path);
    f.OpenForAppending();
    f.WriteTextLine("A");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), c.after);
}

// Letters only, never 0x1A, so the only Ctrl-Z bytes are those a case places.
std::string Filler(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Worked: 300 + 1 + 127 = 428 bytes put the Ctrl-Z at 300 = 428 - 128, the first of the last 128,
// so the file is cut to 300; with 128 filler bytes after it the Ctrl-Z is at 300 of 429, outside,
// and nothing is cut.
INSTANTIATE_TEST_SUITE_P(
    CtrlZTrim, AppendTest,
    ::testing::Values(
        AppendCase{"empty", "", "A\r\n"},
        AppendCase{"no Ctrl-Z", "old\r\n", "old\r\nA\r\n"},
        AppendCase{"no final line end", "old", "oldA\r\n"},
        AppendCase{"ten bytes ending in two Ctrl-Z", "12345678\x1A\x1A", "12345678A\r\n"},
        AppendCase{"only a Ctrl-Z", "\x1A", "A\r\n"},
        AppendCase{"Ctrl-Z then text", "ab\x1A" "cd\x1A" "e", "abA\r\n"},
        AppendCase{"1000 bytes, Ctrl-Z 200 before the end",
                   Filler(800) + "\x1A" + Filler(199), Filler(800) + "\x1A" + Filler(199) + "A\r\n"},
        AppendCase{"Ctrl-Z exactly 128 before the end",
                   Filler(300) + "\x1A" + Filler(127), Filler(300) + "A\r\n"},
        AppendCase{"Ctrl-Z 129 before the end",
                   Filler(300) + "\x1A" + Filler(128), Filler(300) + "\x1A" + Filler(128) + "A\r\n"},
        AppendCase{"Ctrl-Z 129 and 2 before the end",
                   Filler(300) + "\x1A" + Filler(126) + "\x1Az", Filler(300) + "\x1A" + Filler(126) + "A\r\n"}),
    [](const ::testing::TestParamInfo<AppendCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(LineFileTest, AppendingTrimsAtOpenBeforeAnythingIsWritten) {
    // Two Ctrl-Z: the cut is at the first of them.
    const std::string path = MakeFile("app.txt", "12345678\x1A\x1A");
    LineFile f;
    f.BindFileName(path);
    f.OpenForAppending();
    // Cut at the open, before any write.
    EXPECT_EQ(ReadWholeFile(path), "12345678");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "12345678");
}

TEST_F(LineFileTest, AppendingWritesWholeBlocksToo) {
    const std::string path = MakeFile("app.txt", "head\r\n");
    LineFile f;
    f.BindFileName(path);
    f.OpenForAppending();
    const std::string line(98, 'L');
    for (int i = 0; i < 3; ++i) f.WriteTextLine(line);
    // 6 + 256 shows that the whole blocks are counted from where appending began, not from the
    // start of the file.
    EXPECT_EQ(FileSize(path), 6 + 256);
    f.CloseLineFile();
    EXPECT_EQ(FileSize(path), 6 + 300);
}

// ---- Closing and reopening ----------------------------------------------------------

TEST_F(LineFileTest, CloseLineFileClosesAndReleasesTheDescriptor) {
    const std::string path = MakeFile("in.txt", "A\r\n");
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    EXPECT_EQ(f.mode(), LineFile::Mode::Reading);
    // An open LineFile holds exactly one descriptor; the close gives it back.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_ + 1);
    f.CloseLineFile();
    EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

TEST_F(LineFileTest, OpeningAnOpenLineFileClosesItFirst) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    f.WriteTextLine("written");  // still in the buffer
    f.OpenForReading();          // writes it out, closes, opens for reading
    EXPECT_EQ(f.mode(), LineFile::Mode::Reading);
    EXPECT_EQ(f.ReadTextLine(), "written");
    f.OpenForAppending();
    f.WriteTextLine("more");
    // The close writes "more" out, and then the file is emptied, so only "last" remains.
    f.CreateForWriting();  // closes (writing "more" out), then empties the file
    f.WriteTextLine("last");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "last\r\n");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

TEST_F(LineFileTest, ReopeningForAppendingKeepsWhatWasWritten) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    f.WriteTextLine("one");
    // The close that this open does first writes "one" out, so the append sees it.
    f.OpenForAppending();
    f.WriteTextLine("two");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
}

TEST_F(LineFileTest, TheDestructorWritesOutAndCloses) {
    const std::string path = Path("out.txt");
    {
        LineFile f;
        f.BindFileName(path);
        f.CreateForWriting();
        // Still buffered when f goes out of scope; the destructor must write it out and close.
        f.WriteTextLine("kept");
    }
    EXPECT_EQ(ReadWholeFile(path), "kept\r\n");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

TEST_F(LineFileTest, BindingAnOpenLineFileClosesItAsTheDestructorWould) {
    const std::string path = Path("out.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    f.WriteTextLine("kept");
    // Rebinding writes out the buffered line and closes before it takes the new name.
    f.BindFileName(Path("other.txt"));
    EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
    EXPECT_EQ(f.name(), Path("other.txt"));
    EXPECT_EQ(ReadWholeFile(path), "kept\r\n");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

// ---- The existence test -----------------------------------------------------------

TEST_F(LineFileTest, FileNameExists) {
    const std::string file = MakeFile("f.txt", "x");
    const std::string unreadable = MakeFile("u.txt", "x");
    // Mode 0: the test expects the name to exist all the same, as no read is needed to tell.
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
#ifndef _WIN32  // links are a POSIX matter here
    ASSERT_EQ(symlink("f.txt", Path("link").c_str()), 0);
    ASSERT_EQ(symlink("missing", Path("dangling").c_str()), 0);
    EXPECT_TRUE(FileNameExists(Path("link")));
    EXPECT_FALSE(FileNameExists(Path("dangling")));
#endif

    EXPECT_TRUE(FileNameExists(file));
    EXPECT_TRUE(FileNameExists(unreadable));
    // A folder is not a file name that exists.
    EXPECT_FALSE(FileNameExists(folder));
    EXPECT_FALSE(FileNameExists(Path("missing")));
    EXPECT_FALSE(FileNameExists(Path("nofolder/f.txt")));
    EXPECT_FALSE(FileNameExists(""));
    // A name with a NUL byte is not there.
    EXPECT_FALSE(FileNameExists(file + "\0"s));

    // Only a missing entry is absent: a test that fails otherwise is an error, for a file
    // taken for absent would be created over what is there.
#ifndef _WIN32  // Windows reports a file used as a folder as a missing path
    EXPECT_EQ(CodeOf([&] { FileNameExists(file + "/x"); }), ioerr::kPathNotFound);  // ENOTDIR
    // A link to itself, which the system cannot resolve.
    ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
    // ELOOP is an error, with code 1921, not an absent name.
    EXPECT_EQ(CodeOf([&] { FileNameExists(Path("loop")); }), 1921);                 // ELOOP
    // The error names the file that was tested.
    EXPECT_EQ(ErrorOf([&] { FileNameExists(Path("loop")); }).fileName(), Path("loop"));
#endif
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

// CreateOrAppend creates only where nothing is: a file that appeared after the existence
// test is appended to (Ctrl-Z trim included), a dangling link gets its target created.
// AppendOrCreate, which makes the existence test itself, ends the same way.
TEST_F(LineFileTest, CreateOrAppendNeverEmptiesAFile) {
    struct Case {
        const char* what;
        std::string name;
        // No value: the file is not made before the open.
        std::optional<std::string> before;
        std::string after;
    };
    const Case cases[] = {
        {"absent", "new.txt", std::nullopt, "A\r\n"},
        {"appeared meanwhile", "old.txt", "old\r\n\x1A", "old\r\nA\r\n"},
        {"with bytes after its Ctrl-Z", "rest.txt", "old\r\n\x1A" "rest", "old\r\nA\r\n"},
        {"empty", "empty.txt", "", "A\r\n"},
    };
    // Member-function pointers run the same cases through both opens.
    const std::pair<const char*, void (LineFile::*)()> opens[] = {
        {"CreateOrAppend", &LineFile::CreateOrAppend},
        {"AppendOrCreate", &LineFile::AppendOrCreate},
    };
    for (const auto& [openName, open] : opens) {
        SCOPED_TRACE(openName);
        // A fresh folder for each open, so files left by the first do not make "absent" exist for
        // the second.
        const TempDir dir;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.before) WriteWholeFile(dir / c.name, *c.before);
            LineFile f;
            f.BindFileName(dir / c.name);
            (f.*open)();
            f.WriteTextLine("A");
            f.CloseLineFile();
            EXPECT_EQ(ReadWholeFile(dir / c.name), c.after);
        }
#ifndef _WIN32  // links are a POSIX matter here
        // A link whose target does not exist yet.
        ASSERT_EQ(symlink("target.txt", (dir / "dangling").c_str()), 0);
        LineFile f;
        f.BindFileName(dir / "dangling");
        (f.*open)();
        f.WriteTextLine("A");
        f.CloseLineFile();
        // The open goes through the link and creates its target.
        EXPECT_EQ(ReadWholeFile(dir / "target.txt"), "A\r\n");
#endif
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

// Reopening the file that a LineFile closed last is cheaper, but what happened to the name
// in between counts as on a first open: every section sees the file as it is then.
TEST_F(LineFileTest, AppendOrCreateSeesWhatBecameOfTheFileItClosed) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;  // done to out.txt between sections
        int code;                                        // of the second open; 0: opened
        std::string after;                               // out.txt's bytes, when a file
    };
    // Read-only and folder fail with 5, the FIFO with 233; removed or replaced files are made or
    // appended to as they are at the second open.
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, 0, "1\r\n2\r\n"},
        {"a Ctrl-Z appended by another program",
         [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "\x1A" "junk"; }, 0,
         "1\r\n2\r\n"},
        {"removed", [](const std::string& p) { std::remove(p.c_str()); }, 0, "2\r\n"},
        {"replaced by another file",
         [](const std::string& p) {
             std::remove(p.c_str());
             std::ofstream(p, std::ios::binary) << "other\r\n\x1A";
         },
         0, "other\r\n2\r\n"},
#ifndef _WIN32
        {"made read-only", [](const std::string& p) { chmod(p.c_str(), 0444); }, 5, "1\r\n"},
        {"replaced by a folder",
         [](const std::string& p) {
             std::remove(p.c_str());
             mkdir(p.c_str(), 0777);
         },
         5, ""},
        // Opened for reading too, a FIFO would take the section without any reader.
        {"replaced by a FIFO nobody reads",
         [](const std::string& p) {
             std::remove(p.c_str());
             mkfifo(p.c_str(), 0666);
         },
         233, ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const std::string path = dir / "out.txt";
        LineFile f;
        f.BindFileName(path);
        // The first section creates the file and leaves "1\r\n" in it.
        f.AppendOrCreate();
        f.WriteTextLine("1");
        f.CloseLineFile();
        c.change(path);
        // Rebound to the same name, so the second open is of the file just closed.
        f.BindFileName(path);
        EXPECT_EQ(CodeOf([&] { f.AppendOrCreate(); }), c.code);
        if (c.code == 0) {
            f.WriteTextLine("2");
            f.CloseLineFile();
        }
        // Closed after a failed open as well as after a close.
        EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
        // An empty after skips the check where out.txt is no longer a file.
        if (!c.after.empty()) {
            EXPECT_EQ(ReadWholeFile(path), c.after);
        }
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
}

// ---- Standard streams ---------------------------------------------------------------
// (On Windows: LineFileWin32Test.cpp, through the process's standard handles.)
#ifndef _WIN32

// Points descriptor `fd` at `path` (or closes it when `path` is empty) until destroyed.
class RedirectedDescriptor {
public:
    RedirectedDescriptor(int fd, const std::string& path, int flags) : fd_(fd) {
        // Flushed first, so stdio output buffered for the old target goes there and not into the
        // file.
        std::fflush(stdout);
        // Kept to put the descriptor back in the destructor.
        saved_ = dup(fd);
        if (path.empty()) {
            // An empty path leaves the descriptor closed, as a program started without it would
            // find it.
            close(fd);
        } else {
            // 0666 is the mode for a file that O_CREAT makes.
            const int file = open(path.c_str(), flags | O_CLOEXEC, 0666);
            // fd now refers to the file; the extra descriptor is closed so only fd holds it.
            dup2(file, fd);
            close(file);
        }
    }
    ~RedirectedDescriptor() {
        // Restores the descriptor and drops the saved copy.
        dup2(saved_, fd_);
        close(saved_);
    }
    // A copy would restore fd and close the saved descriptor twice.
    RedirectedDescriptor(const RedirectedDescriptor&) = delete;
    RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;

private:
    int fd_;
    int saved_;
};

TEST_F(LineFileTest, AnEmptyNameWritesToStandardOutputAndNeverClosesIt) {
    const std::string path = Path("stdout.txt");
    bool stillOpen = false;
    int code = -1;
    {
        RedirectedDescriptor out(STDOUT_FILENO, path, O_WRONLY | O_CREAT | O_TRUNC);
        LineFile f;
        f.BindFileName("");
        // Every step runs in one CodeOf, so the first error ends the sequence and its code is
        // kept.
        code = CodeOf([&] {
            f.CreateForWriting();
            f.WriteTextLine("to standard output");
            f.CloseLineFile();
            f.OpenForAppending();
            f.WriteTextLine("again");
            f.CloseLineFile();
        });
        // F_GETFD fails on a closed descriptor; checked while still redirected, before the
        // destructor restores it.
        stillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stillOpen);
    // The append after the close continues after the first line instead of emptying the output.
    EXPECT_EQ(ReadWholeFile(path), "to standard output\r\nagain\r\n");
}

// A buffered standard output is one file: a second writer, or a named open of the file it
// is redirected to, would interleave two buffers in it.
TEST_F(LineFileTest, ABufferedStandardOutputIsSharedLikeAFile) {
    const std::string path = Path("stdout.txt");
    int second = -1, named = -1, afterClose = -1;
    int recordedAfter = -1;
    {
        RedirectedDescriptor out(STDOUT_FILENO, path, O_WRONLY | O_CREAT | O_TRUNC);
        LineFile first, other, byName;
        first.BindFileName("");
        other.BindFileName("");
        byName.BindFileName(path);
        first.CreateForWriting();
        first.WriteTextLine("first");
        // A second writer on standard output, while the first holds it, is refused.
        second = CodeOf([&] { other.CreateForWriting(); });
        // The file standard output points at, opened by its name, is refused as well.
        named = CodeOf([&] { byName.OpenForAppending(); });
        first.CloseLineFile();
        // Once the first has closed, the second writer is admitted.
        afterClose = CodeOf([&] {
            other.CreateForWriting();
            other.WriteTextLine("second");
            other.CloseLineFile();
        });
        // Counted inside the scope, with every LineFile closed: no share of standard output may
        // stay recorded.
        recordedAfter = RecordedFileShareCount();
    }
    EXPECT_EQ(second, ioerr::kSharingViolation);
    EXPECT_EQ(named, ioerr::kSharingViolation);
    EXPECT_EQ(afterClose, 0);
    EXPECT_EQ(recordedAfter, 0);
    EXPECT_EQ(ReadWholeFile(path), "first\r\nsecond\r\n");
}

// Standard output redirected onto a file that is open for reading (`>> in.xkt`) is that
// file: writing it would grow what is being read, so it is refused like a named append.
TEST_F(LineFileTest, StandardOutputOntoAFileBeingReadIsRefused) {
    const std::string path = MakeFile("in.txt", "A\r\n");
    int code = -1;
    {
        // Standard output appends to the very file about to be read.
        RedirectedDescriptor out(STDOUT_FILENO, path, O_WRONLY | O_APPEND);
        LineFile input, output;
        input.BindFileName(path);
        output.BindFileName("");
        input.OpenForReading();
        // The append on standard output is refused while the file is read.
        code = CodeOf([&] { output.OpenForAppending(); });
        input.CloseLineFile();
        // The reopened reader then refuses a create on standard output, and the error carries the
        // empty name of standard output.
        EXPECT_EQ(ErrorOf([&] { input.OpenForReading(); output.CreateForWriting(); }).fileName(), "");
        // The open inside the lambda left the reader open; it is closed here.
        input.CloseLineFile();
    }
    EXPECT_EQ(code, ioerr::kSharingViolation);
    // Neither refused open changed the file.
    EXPECT_EQ(ReadWholeFile(path), "A\r\n");
}

TEST_F(LineFileTest, AnEmptyNameReadsStandardInput) {
    // The second line has no line end.
    const std::string path = MakeFile("stdin.txt", "one\r\ntwo");
    Lines lines;
    bool stillOpen = false;
    {
        RedirectedDescriptor in(STDIN_FILENO, path, O_RDONLY);
        // An empty name reads standard input, which now comes from the file.
        lines = ReadLines("");
        // Checked before the redirection ends: reading to the end must not close standard input.
        stillOpen = fcntl(STDIN_FILENO, F_GETFD) != -1;
    }
    EXPECT_EQ(lines, (Lines{"one", "two"}));
    EXPECT_TRUE(stillOpen);
}
#endif

}  // namespace
}  // namespace xkt::test
