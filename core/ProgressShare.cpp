#include "ProgressShare.h"

#include <cmath>
#include <limits>

namespace xkt {

int32_t ProgressShare(int32_t position, int32_t maximum, int32_t scale) {
    if (maximum == 0) return 0;
    const long double quotient = static_cast<long double>(position) / static_cast<long double>(maximum);
    // The product is rounded to the extended format, then to an integer in the default
    // rounding mode (nearest, ties to even), which nearbyint honours.
    const long double rounded = std::nearbyint(quotient * static_cast<long double>(scale));
    // Far beyond the maximum the largest value is shown instead of a wrapped one.
    if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

}  // namespace xkt
