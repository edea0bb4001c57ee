#include "ProgressShare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace xkt {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The rounding as the displays did it before they learnt to skip positions: every value
// computed in full, with nearbyint.
int32_t Reference(int32_t position, int32_t maximum, int32_t scale) {
    if (maximum == 0) return 0;
    const long double q = static_cast<long double>(position) / static_cast<long double>(maximum);
    const long double rounded = std::nearbyint(q * static_cast<long double>(scale));
    if (rounded <= static_cast<long double>(kMin)) return kMin;
    if (rounded >= static_cast<long double>(kMax)) return kMax;
    return static_cast<int32_t>(rounded);
}

std::string Trace(int32_t position, int32_t maximum, int32_t scale) {
    return std::to_string(position) + " of " + std::to_string(maximum) + " at scale " + std::to_string(scale);
}

TEST(ProgressShare, RoundsTheExtendedQuotientHalvesToEven) {
    struct Case {
        int32_t position, maximum, scale, share;
    };
    const Case cases[] = {
        {1, 8, 100, 12},     {3, 8, 100, 38},   {5, 8, 100, 62}, {7, 8, 100, 88},
        {1, 512, 256, 0},    {3, 512, 256, 2},  {5, 200, 100, 2},
        // In double precision 23/40*100 lies below 57.5 and 59/200*100 is 29.5.
        {23, 40, 100, 58},   {59, 200, 100, 29},
        {150, 100, 256, 384}, {-50, 100, 256, -128}, {5, 0, 100, 0},
        {kMax, 1, 256, kMax}, {kMin, 1, 256, kMin}, {kMax, kMax, 100, 100}, {kMax - 1, kMax, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Trace(c.position, c.maximum, c.scale));
        EXPECT_EQ(ProgressShare(c.position, c.maximum, c.scale), c.share);
        EXPECT_EQ(Reference(c.position, c.maximum, c.scale), c.share);
    }
}

// The scales a display uses: the percentage, the bars of the progress window and of a
// new control, none, one, and the odd ones a zero-width or a tiny control gives.
const int32_t kScales[] = {100, 256, 149, 0, 1, -1, 7};

// ProgressShare against the reference at every position from -2 max - 2 to 3 max + 2 of
// every maximum up to 300, and of as many negative ones, at every scale.
TEST(ProgressShare, EqualsTheReferenceEverywhereForSmallMaxima) {
    for (int32_t maximum = -300; maximum <= 300; ++maximum) {
        const int32_t reach = 3 * std::abs(maximum) + 2;
        for (int32_t scale : kScales) {
            for (int32_t position = -reach; position <= reach; ++position) {
                if (ProgressShare(position, maximum, scale) != Reference(position, maximum, scale)) {
                    ADD_FAILURE() << Trace(position, maximum, scale);
                    return;
                }
            }
        }
    }
}

// The span of `position` against the reference: its ends show the value, the positions
// just beyond them do not, and so do a few positions inside it (the reference is
// monotonic, so its ends decide the rest).
void ExpectSpanOfReference(int32_t position, int32_t maximum, int32_t scale, std::mt19937& random) {
    SCOPED_TRACE(Trace(position, maximum, scale));
    const ProgressSpan span = ProgressShareSpan(position, maximum, scale);
    const int32_t value = Reference(position, maximum, scale);
    ASSERT_LE(span.first, position);
    ASSERT_GE(span.last, position);
    EXPECT_EQ(Reference(span.first, maximum, scale), value);
    EXPECT_EQ(Reference(span.last, maximum, scale), value);
    if (span.first > kMin) {
        EXPECT_NE(Reference(span.first - 1, maximum, scale), value);
    }
    if (span.last < kMax) {
        EXPECT_NE(Reference(span.last + 1, maximum, scale), value);
    }
    std::uniform_int_distribution<int64_t> inside(span.first, span.last);
    for (int i = 0; i < 4; ++i) {
        const auto p = static_cast<int32_t>(inside(random));
        EXPECT_EQ(Reference(p, maximum, scale), value) << p;
    }
}

TEST(ProgressShare, SpansOfSmallMaximaAreExactlyTheRunsOfEqualValues) {
    std::mt19937 random(11);
    for (int32_t maximum = -40; maximum <= 40; ++maximum)
        for (int32_t scale : kScales)
            for (int32_t position = -2 * std::abs(maximum) - 2; position <= 2 * std::abs(maximum) + 2; ++position)
                ExpectSpanOfReference(position, maximum, scale, random);
}

// Large maxima, the largest ones included: spans around positions spread over the run and
// beyond it, where the product reaches the 32-bit limits.
TEST(ProgressShare, SpansOfLargeMaximaAreExactlyTheRunsOfEqualValues) {
    std::mt19937 random(12);
    const int32_t maxima[] = {1000003, 16777217, 123456789, 1000000000, kMax - 1, kMax, -kMax, kMin};
    for (int32_t maximum : maxima) {
        const int64_t reach = std::abs(int64_t(maximum));
        std::uniform_int_distribution<int64_t> anywhere(kMin, kMax), inRun(-reach / 8, reach + reach / 8);
        for (int32_t scale : {100, 256, 149, -1, kMax, kMin}) {
            for (int i = 0; i < 60; ++i) ExpectSpanOfReference(int32_t(inRun(random)), maximum, scale, random);
            for (int i = 0; i < 20; ++i) ExpectSpanOfReference(int32_t(anywhere(random)), maximum, scale, random);
            for (int32_t position : {0, 1, maximum, kMax, kMin, kMax / 2})
                ExpectSpanOfReference(position, maximum, scale, random);
        }
    }
}

// A display as the window's bar drives it: a position per step, the values computed only
// when the position leaves the span. Returns the number of computations.
struct Display {
    ProgressShares shares;
    ProgressShares::Values shown;
    int computed = 0;

    void Set(int32_t position) {
        if (shares.Holds(position)) return;
        shown = shares.Compute(position);
        ++computed;
    }
};

// Every position of a run from 0 to past the maximum shows what the reference computes,
// for every maximum up to 600 at the progress window's scales, and for every position on
// the way back down.
TEST(ProgressShares, ShowTheReferenceAtEveryPositionOfSmallRuns) {
    for (int32_t barScale : {256, 0, 149}) {
        for (int32_t maximum = 0; maximum <= 600; ++maximum) {
            Display display;
            display.shares.Reset(maximum, barScale);
            const auto check = [&](int32_t position) {
                display.Set(position);
                if (display.shown.percent != Reference(position, maximum, 100) ||
                    display.shown.bar != Reference(position, maximum, barScale)) {
                    ADD_FAILURE() << Trace(position, maximum, barScale);
                    return false;
                }
                return true;
            };
            for (int32_t position = 0; position <= maximum + 3; ++position)
                if (!check(position)) return;
            for (int32_t position = maximum + 3; position >= -3; --position)
                if (!check(position)) return;
            // At most one computation per percentage and per bar width in each direction.
            EXPECT_LE(display.computed, 2 * (104 + barScale + 3) + 2) << maximum;
        }
    }
}

// Long runs, walked span by span (a position per line would take minutes): each span shows
// the reference's values at its ends, and the position after it shows something else.
TEST(ProgressShares, ShowTheReferenceOverWholeLongRuns) {
    std::mt19937 random(13);
    for (int32_t maximum : {1000003, 16777217, 1000000000, kMax - 1, kMax}) {
        SCOPED_TRACE(maximum);
        ProgressShares shares;
        shares.Reset(maximum, 256);
        int spans = 0;
        for (int64_t position = 0; position <= maximum; ++spans) {
            const auto p = int32_t(position);
            const ProgressShares::Values values = shares.Compute(p);
            ASSERT_EQ(values.percent, Reference(p, maximum, 100)) << p;
            ASSERT_EQ(values.bar, Reference(p, maximum, 256)) << p;
            // The span's last position: the first one that Holds no longer covers.
            int64_t last = position;
            ASSERT_TRUE(shares.Holds(p));
            int64_t step = 1;
            while (last + step <= kMax && shares.Holds(int32_t(last + step))) last += step, step *= 2;
            for (; step > 0; step /= 2)
                if (last + step <= kMax && shares.Holds(int32_t(last + step))) last += step;
            const auto l = int32_t(last);
            EXPECT_EQ(Reference(l, maximum, 100), values.percent) << l;
            EXPECT_EQ(Reference(l, maximum, 256), values.bar) << l;
            std::uniform_int_distribution<int64_t> inside(position, last);
            const auto middle = int32_t(inside(random));
            EXPECT_EQ(Reference(middle, maximum, 100), values.percent) << middle;
            EXPECT_EQ(Reference(middle, maximum, 256), values.bar) << middle;
            if (last < kMax) {
                EXPECT_TRUE(Reference(l + 1, maximum, 100) != values.percent ||
                            Reference(l + 1, maximum, 256) != values.bar)
                    << l + 1;
            }
            position = last + 1;
        }
        EXPECT_LE(spans, 101 + 256);
    }
}

TEST(ProgressShares, AResetForgetsTheSpan) {
    ProgressShares shares;
    EXPECT_FALSE(shares.Holds(0)) << "nothing computed yet";
    shares.Reset(100, 256);
    shares.Compute(50);
    EXPECT_TRUE(shares.Holds(50));
    shares.Reset(200, 256);
    EXPECT_FALSE(shares.Holds(50));
    shares.Reset(0, 0);
    shares.Compute(7);
    EXPECT_TRUE(shares.Holds(kMin));  // a maximum of 0 shows 0 everywhere
    EXPECT_TRUE(shares.Holds(kMax));
}

}  // namespace
}  // namespace xkt
