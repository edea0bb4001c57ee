// Whole numbers as text: the one set of rules shared by the settings file, the settings
// dialog's spin edits and the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xkt {

// A text is an integer when, after optional leading spaces, it is an optional "+" or "-"
// and decimal digits whose value fits in 32 signed bits, or "$" and one to eight hex
// digits (either case, no sign) giving the number's 32 bits. Nothing may follow.
std::optional<int32_t> ParseIntegerText(std::string_view text);

// Decimal digits, "-" before a negative number, no plus sign, no leading zeros.
std::string FormatIntegerText(int32_t value);

// The value a spin edit reads from its text: the integer, or `minimum` when there is none.
inline int32_t ReadIntegerOr(std::string_view text, int32_t minimum) {
    return ParseIntegerText(text).value_or(minimum);
}

}  // namespace xkt
