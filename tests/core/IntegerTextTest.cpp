// The integer text rules shared by the settings file and the spin edits.
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace xkt {
namespace {

// One row of the parse table: the text and what ParseIntegerText must return for it, nullopt where
// the text is no integer.
struct ParseCase {
    std::string text;
    std::optional<int32_t> value;
};

// Only leading spaces are accepted, then a sign with decimal digits or "$" with one to eight hex
// digits in either case. Eight hex digits wrap to 32 bits, so "$80000000" reads as INT32_MIN and
// "$FFFFFFFF" as -1.
TEST(IntegerTextTest, ParsesDecimalAndDollarHex) {
    const ParseCase cases[] = {
        {"21", 21},
        {"0", 0},
        {"007", 7},
        {"   7", 7},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$10", 16},
        {"$19", 25},  // the digit 9 counts like the others
        {"$ff", 255},
        {"$Ff", 255},
        {"$7FFFFFFF", INT32_MAX},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"  $A", 10},
        {"$123456789", std::nullopt},  // nine hex digits
        {"$", std::nullopt},
        {"-$1", std::nullopt},
        {"+$1", std::nullopt},
        {"$G", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1 ", std::nullopt},  // nothing may follow
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\t5", std::nullopt},  // only spaces lead
        {"- 5", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        // The quotes make the leading and trailing blanks of a failing row visible.
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(ParseIntegerText(c.text), c.value);
    }
}

TEST(IntegerTextTest, FormatsPlainDecimal) {
    EXPECT_EQ(FormatIntegerText(0), "0");
    EXPECT_EQ(FormatIntegerText(21), "21");
    EXPECT_EQ(FormatIntegerText(-5), "-5");
    EXPECT_EQ(FormatIntegerText(INT32_MAX), "2147483647");
    EXPECT_EQ(FormatIntegerText(INT32_MIN), "-2147483648");
    // Formatting then parsing gives back each value, the two extremes included.
    for (const int32_t v : {0, 1, -1, 80, INT32_MAX, INT32_MIN}) EXPECT_EQ(ParseIntegerText(FormatIntegerText(v)), v);
}

// ReadIntegerOr gives its second argument only when the text fails to parse; a parsed value comes
// back unchanged, as 95 with fallback 1 shows.
TEST(IntegerTextTest, ANonIntegerReadsAsTheMinimum) {
    EXPECT_EQ(ReadIntegerOr("abc", 1), 1);
    EXPECT_EQ(ReadIntegerOr("", 0), 0);
    EXPECT_EQ(ReadIntegerOr("-5", 0), -5);
    EXPECT_EQ(ReadIntegerOr("95", 1), 95);  // reading never applies the range
}

}  // namespace
}  // namespace xkt
