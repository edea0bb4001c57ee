/*
 * Tests ProgressPercent and TerminalProgress, which draws a percentage behind a caption on one
 * terminal line. Every drawing starts with a carriage return, then the caption, three spaces and
 * the percentage. Spaces pad it to the width of the widest line drawn so far. Nothing is written
 * before Show or after Close, and a new position is drawn only when its rounded percentage differs
 * from the last one drawn. Output goes into an ostringstream whose bytes are compared, cleared
 * with str("") between phases.
 */
#include "TerminalProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

namespace xkt::cli {
namespace {

// Written as UTF-8 bytes, so size() counts bytes rather than screen columns; the Close test allows
// for the difference.
const std::string kCaption = "Analyzov\xC3\xA1no - ";

// The carriage return puts the cursor back at the start of the line, so each frame overwrites the
// last.
std::string Line(int percent) { return "\r" + kCaption + "   " + std::to_string(percent) + "%"; }

TEST(ProgressPercent, RoundsLikeTheProgressBar) {
    struct Case {
        int32_t position, maximum, percent;
    };
    // The percentage is position over maximum times 100, rounded half to even: 1/8 is 12.5 and
    // gives 12, 3/8 is 37.5 and gives 38. A maximum of 0 always shows 0, and a result beyond int32
    // is held at INT32_MAX.
    const Case cases[] = {
        {1, 8, 12},  {3, 8, 38},  {5, 8, 62},   {7, 8, 88},  // halves to the even neighbour
        {0, 8, 0},   {8, 8, 100}, {12, 8, 150},               // nothing clamped
        {1, 3, 33},  {2, 3, 67},  {0, 0, 0},    {5, 0, 0},    // an empty input shows 0
        {INT32_MAX, INT32_MAX, 100}, {1, INT32_MAX, 0},
        {INT32_MAX, 1, INT32_MAX},                            // out of range: held at the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.maximum));
        EXPECT_EQ(ProgressPercent(c.position, c.maximum), c.percent);
    }
}

TEST(TerminalProgress, DrawsOnShowAndOnlyWhenThePercentageChanges) {
    std::ostringstream out;
    TerminalProgress progress(out);
    progress.SetMaximum(8);
    EXPECT_EQ(out.str(), "");  // nothing before Show
    progress.Show();
    for (int32_t line = 1; line <= 8; ++line) progress.SetPosition(line);
    // 12 25 38 50 62 75 88 100: every line changes the percentage at this maximum.
    std::string expected = Line(0);
    for (int p : {12, 25, 38, 50, 62, 75, 88, 100}) expected += Line(p);
    EXPECT_EQ(out.str(), expected);

    // Clearing the stream isolates whatever the repeated position writes.
    out.str("");
    progress.SetPosition(8);
    EXPECT_EQ(out.str(), "") << "same percentage, no redraw";
}

TEST(TerminalProgress, SkipsPositionsThatShowTheSamePercentage) {
    std::ostringstream out;
    TerminalProgress progress(out);
    progress.SetMaximum(1000);
    progress.Show();
    for (int32_t line = 1; line <= 1000; ++line) progress.SetPosition(line);
    std::string expected;
    // Each percentage from 0 to 100 is drawn once, in order: 5 of 1000 is 0.5 and rounds to 0,
    // while 6 to 14 all show 1%.
    for (int p = 0; p <= 100; ++p) expected += Line(p);
    EXPECT_EQ(out.str(), expected);
}

// A run up past the maximum and back down draws exactly where the percentage of the
// position differs from the one drawn last, whatever positions it skips computing.
TEST(TerminalProgress, DrawsWhereverThePositionShowsANewPercentage) {
    for (int32_t maximum : {1, 3, 7, 8, 40, 199, 200, 1000, 4099}) {
        SCOPED_TRACE(maximum);
        std::ostringstream out;
        TerminalProgress progress(out);
        progress.SetMaximum(maximum);
        progress.Show();
        std::string expected = Line(0);
        int32_t drawn = 0;
        // Padding reaches the widest line drawn so far, not just the previous one, so the widest
        // seen must be tracked.
        size_t widest = Line(0).size();
        const auto step = [&](int32_t position) {
            progress.SetPosition(position);
            const int32_t percent = ProgressPercent(position, maximum);
            if (percent == drawn) return;
            const std::string line = Line(percent);
            expected += line + std::string(widest > line.size() ? widest - line.size() : 0, ' ');
            widest = std::max(widest, line.size());
            drawn = percent;
        };
        // Going past the maximum and then down to -3 gives percentages above 100 and below 0, so
        // the text both grows and shrinks.
        for (int32_t position = 1; position <= maximum + 3; ++position) step(position);
        for (int32_t position = maximum + 3; position >= -3; --position) step(position);
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(TerminalProgress, CloseBlanksTheLineAndTheNextRunStartsAfresh) {
    std::ostringstream out;
    TerminalProgress progress(out);
    progress.SetMaximum(4);
    progress.Show();
    progress.SetPosition(4);
    out.str("");
    // Close overwrites the widest text drawn with spaces and returns the cursor, leaving an empty
    // line.
    progress.Close();
    const size_t columns = kCaption.size() - 1 + 3 + 4;  // "á" takes one column, "100%"
    EXPECT_EQ(out.str(), "\r" + std::string(columns, ' ') + "\r");

    out.str("");
    progress.Close();
    EXPECT_EQ(out.str(), "") << "a second close has nothing to blank";

    // After Close, SetMaximum draws nothing until Show, which starts again at 0%.
    progress.SetMaximum(2);
    EXPECT_EQ(out.str(), "") << "nothing drawn while not shown";
    progress.Show();
    EXPECT_EQ(out.str(), Line(0));
}

TEST(TerminalProgress, AShorterTextCoversTheLongerOne) {
    std::ostringstream out;
    TerminalProgress progress(out);
    progress.SetMaximum(1);
    progress.Show();
    progress.SetPosition(1);  // 100%
    out.str("");
    progress.SetMaximum(100);  // 1%: two columns fewer
    // Changing only the maximum redraws at once when the percentage changes.
    EXPECT_EQ(out.str(), Line(1) + "  ");
}

TEST(TerminalProgress, CloseWithoutShowWritesNothing) {
    std::ostringstream out;
    TerminalProgress progress(out);
    // Before Show there is no line to blank.
    progress.Close();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace xkt::cli
