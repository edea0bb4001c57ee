// Cutting a marker field out of a line and comparing it with the marker text.
#pragma once

#include <cstdint>
#include <string_view>

namespace xkt {

// The field of `s` at a 1-based `position` and `length`: a position below 1 counts as 1
// (the length is not shortened), a position past the end or a length of 0 or less gives
// the empty field, and the field ends at the end of `s`.
inline std::string_view CutSubstring(std::string_view s, int32_t position, int32_t length) {
    const int64_t n = static_cast<int64_t>(s.size());
    int64_t p = position < 1 ? 1 : position;
    if (n == 0 || p > n || length <= 0) return {};
    const int64_t count = length < n - p + 1 ? length : n - p + 1;
    return s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(count));
}

// Same length and the same bytes: no case folding, no trimming, no locale.
inline bool TextEquals(std::string_view a, std::string_view b) { return a == b; }

}  // namespace xkt
