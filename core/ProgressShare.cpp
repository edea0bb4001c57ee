#include "ProgressShare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xkt {

namespace {

constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();

// The furthest position from `from` in direction `step` (+1 or -1) up to which `same` holds
// throughout, given that it holds at `from` and on one unbroken run. `guess` is where the
// value is expected to change last before that end; a good guess settles it in two tests,
// a wrong one only costs a few more.
template <class Same>
int64_t RunEnd(int64_t from, int step, int64_t guess, const Same& same) {
    const int64_t limit = step > 0 ? kHighest : kLowest;
    int64_t good = from;  // `same` holds from `from` to here
    int64_t bad = 0;      // and not here, once found
    bool badFound = false;
    if ((guess - from) * step > 0) {
        if (same(guess))
            good = guess;
        else
            bad = guess, badFound = true;
    }
    // Strides that double until they overshoot the end, then halving between the two.
    for (int64_t stride = 1; !badFound; stride *= 2) {
        if (good == limit) return good;
        const int64_t probe = step > 0 ? std::min(good + stride, limit) : std::max(good - stride, limit);
        if (same(probe))
            good = probe;
        else
            bad = probe, badFound = true;
    }
    while (bad - good > 1 || good - bad > 1) {
        const int64_t middle = good + (bad - good) / 2;
        if (same(middle))
            good = middle;
        else
            bad = middle;
    }
    return good;
}

int64_t ClampedPosition(double p) {
    if (!(p > double(kLowest))) return kLowest;  // NaN too; only ever a guess
    if (p > double(kHighest)) return kHighest;
    return static_cast<int64_t>(p);
}

}  // namespace

int32_t ProgressShare(int32_t position, int32_t maximum, int32_t scale) {
    if (maximum == 0) return 0;
    const long double quotient = static_cast<long double>(position) / static_cast<long double>(maximum);
    // The product is rounded to the extended format, then to an integer in the current
    // rounding mode, which is nearest with ties to even. rint differs from nearbyint only
    // in that it may raise the inexact flag, which nothing here reads; it saves the
    // save and restore of the floating-point environment that nearbyint makes per call.
    const long double rounded = std::rint(quotient * static_cast<long double>(scale));
    // Far beyond the maximum the largest value is shown instead of a wrapped one.
    if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

ProgressSpan ProgressShareSpan(int32_t position, int32_t maximum, int32_t scale) {
    // The quotient, the rounded product, the integer rounding and the holding within 32
    // bits each keep the order of their arguments (or reverse it, for a negative maximum
    // or scale), so equal values lie on one run of positions.
    if (maximum == 0 || scale == 0) return {int32_t(kLowest), int32_t(kHighest)};  // always 0
    const int32_t value = ProgressShare(position, maximum, scale);
    const auto same = [&](int64_t p) { return ProgressShare(int32_t(p), maximum, scale) == value; };
    // The value changes about where position / maximum * scale passes value +- 1/2.
    const double a = (value - 0.5) * maximum / scale, b = (value + 0.5) * maximum / scale;
    const int64_t lowGuess = ClampedPosition(std::ceil(std::min(a, b)));
    const int64_t highGuess = ClampedPosition(std::floor(std::max(a, b)));
    return {int32_t(RunEnd(position, -1, lowGuess, same)), int32_t(RunEnd(position, +1, highGuess, same))};
}

ProgressShares::Values ProgressShares::Compute(int32_t position) {
    const ProgressSpan percent = ProgressShareSpan(position, maximum_, 100);
    const ProgressSpan bar = ProgressShareSpan(position, maximum_, barScale_);
    const int32_t first = std::max(percent.first, bar.first), last = std::min(percent.last, bar.last);
    first_ = uint32_t(first);
    length_ = uint64_t(int64_t(last) - first) + 1;
    return {ProgressShare(position, maximum_, 100), ProgressShare(position, maximum_, barScale_)};
}

}  // namespace xkt
