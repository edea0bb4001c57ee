// How far a run has come, as the progress displays show it, and the runs of positions over
// which what they show stays the same.
#pragma once

#include <cstdint>

namespace xkt {

// position / maximum of `scale`, the quotient taken in extended precision (80-bit long
// double on x86-64), multiplied by `scale`, then rounded to the nearest integer with ties
// to even. Not clamped to the scale; held within 32 bits. 0 when `maximum` is 0.
int32_t ProgressShare(int32_t position, int32_t maximum, int32_t scale);

// The positions from `first` to `last` (inclusive) around a position, over which
// ProgressShare at one maximum and scale keeps the value it has there. Every step of
// ProgressShare is monotonic in the position, so they form one unbroken run.
struct ProgressSpan {
    int32_t first, last;
};
ProgressSpan ProgressShareSpan(int32_t position, int32_t maximum, int32_t scale);

// What a progress display shows for a position: its whole percentage (ProgressShare at
// 100) and the filled part of a bar `barScale` units long (ProgressShare at barScale; a
// display without a bar passes 0). A display assigned one position per line computes them
// only where they change: Compute also finds the span of positions that show the same
// values, and while the position stays in it, Holds answers with one comparison.
class ProgressShares {
public:
    struct Values {
        int32_t percent = 0, bar = 0;
    };

    // A new maximum or bar scale: the span is forgotten, the next position is computed.
    void Reset(int32_t maximum, int32_t barScale) {
        maximum_ = maximum;
        barScale_ = barScale;
        length_ = 0;
    }
    int32_t maximum() const { return maximum_; }
    int32_t barScale() const { return barScale_; }

    // True when `position` shows exactly the values of the position last computed.
    bool Holds(int32_t position) const {
        return uint64_t(uint32_t(position) - first_) < length_;
    }
    // The values of `position`, computed in full, and the span of positions that share them.
    Values Compute(int32_t position);

private:
    int32_t maximum_ = 0, barScale_ = 0;
    uint32_t first_ = 0;  // the span: first_ (as int32_t) and the next length_ - 1 positions
    uint64_t length_ = 0; // 0: no span, up to 2^32: every position
};

}  // namespace xkt
