// How far a run has come, as the progress displays show it.
#pragma once

#include <cstdint>

namespace xkt {

// position / maximum of `scale`, the quotient taken in extended precision (80-bit long
// double on x86-64), multiplied by `scale`, then rounded to the nearest integer with ties
// to even. Not clamped to the scale; held within 32 bits. 0 when `maximum` is 0.
int32_t ProgressShare(int32_t position, int32_t maximum, int32_t scale);

}  // namespace xkt
