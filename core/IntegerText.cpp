/*
 * Parses integer text by hand, either decimal with an optional sign or "$" hex, and refuses
 * anything left over; formats through std::to_string.
 */
#include "IntegerText.h"

namespace xkt {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<int32_t> ParseIntegerText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Empty text, or text of spaces only, is not a number.
    if (i == text.size()) return std::nullopt;

    if (text[i] == '$') {
        ++i;
        const size_t digits = text.size() - i;
        if (digits < 1 || digits > 8) return std::nullopt;
        uint32_t v = 0;
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        // Eight hex digits fill all 32 bits, so "$FFFFFFFF" becomes -1.
        return static_cast<int32_t>(v);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Stopping once v passes 2^31 keeps it from overflowing while still letting "-2147483648"
        // through; the range check below refuses "2147483648".
        if (v > int64_t{1} << 31) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::string FormatIntegerText(int32_t value) { return std::to_string(value); }

}  // namespace xkt
