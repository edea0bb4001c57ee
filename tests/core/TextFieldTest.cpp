// Cutting a marker field out of a line and comparing it.
#include "TextField.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace xkt {
namespace {

struct CutCase {
    std::string s;
    int32_t position;
    int32_t length;
    std::string field;
};

TEST(TextFieldTest, CutSubstringClampsAsTheSpecSays) {
    const CutCase cases[] = {
        {"ABCDEF", 1, 3, "ABC"},
        {"ABCDEF", 0, 3, "ABC"},      // a position below 1 counts as 1
        {"ABCDEF", -5, 2, "AB"},      // ... and the length is not shortened
        {"ABCDEF", 7, 1, ""},         // past the end
        {"ABCDEF", 6, 5, "F"},        // ends at the end of the string
        {"ABCDEF", 2, 0, ""},
        {"ABCDEF", 2, -1, ""},
        {"ABCDEF", 3, 2, "CD"},
        {"ABCDEF", 1, 6, "ABCDEF"},
        {"ABCDEF", INT32_MIN, INT32_MAX, "ABCDEF"},
        {"ABCDEF", INT32_MAX, INT32_MAX, ""},
        {"ABCDEF", 2, INT32_MIN, ""},
        {"", 1, 1, ""},
        {"", 0, 5, ""},
        {"", -3, 0, ""},
        {"", INT32_MAX, INT32_MAX, ""},
        {std::string("a\0b\xFF", 4), 2, 3, std::string("\0b\xFF", 3)},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE("\"" + c.s + "\" at " + std::to_string(c.position) + " for " + std::to_string(c.length));
        EXPECT_EQ(CutSubstring(c.s, c.position, c.length), c.field);
    }
}

TEST(TextFieldTest, TextEqualsIsByteForByte) {
    EXPECT_FALSE(TextEquals("abc", "ABC"));
    EXPECT_TRUE(TextEquals("", ""));
    EXPECT_FALSE(TextEquals("AB", "AB "));
    EXPECT_FALSE(TextEquals("", " "));
    EXPECT_TRUE(TextEquals("UE-", "UE-"));
    EXPECT_TRUE(TextEquals(std::string("a\0", 2), std::string("a\0", 2)));
    EXPECT_FALSE(TextEquals(std::string("a\0", 2), "a"));
    EXPECT_FALSE(TextEquals("\xE8", "\xC8"));  // č and Č: no case folding
}

// A line matches a marker when the field cut at its position and length equals its text.
bool Matches(const std::string& line, int32_t position, int32_t length, const std::string& text) {
    return TextEquals(CutSubstring(line, position, length), text);
}

TEST(TextFieldTest, MarkerMatchingEdgeCases) {
    // A stop position of 0 or below compares from the first character, length unchanged.
    EXPECT_TRUE(Matches("END of dump", 0, 3, "END"));
    EXPECT_TRUE(Matches("END of dump", -7, 3, "END"));
    // A stop length of 0 or below: an empty field, equal only to an empty text.
    EXPECT_TRUE(Matches("anything", 4, 0, ""));
    EXPECT_TRUE(Matches("anything", 4, -2, ""));
    EXPECT_FALSE(Matches("abc/", 4, 0, "/"));
    // A length longer than the text matches only where the line ends inside the field.
    EXPECT_TRUE(Matches("abc/", 4, 3, "/"));
    EXPECT_FALSE(Matches("abc/x", 4, 3, "/"));
    EXPECT_FALSE(Matches("abc/xy", 4, 3, "/"));
    // An empty text with a length of 1 or more matches lines too short to reach the field.
    EXPECT_TRUE(Matches("abc", 4, 1, ""));
    EXPECT_TRUE(Matches("", 4, 1, ""));
    EXPECT_FALSE(Matches("abcd", 4, 1, ""));
    // The defaults: "CALL - REGISTER" in characters 21 to 35.
    EXPECT_TRUE(Matches("12345678901234567890CALL - REGISTER 1", 21, 15, "CALL - REGISTER"));
    EXPECT_FALSE(Matches("12345678901234567890call - register 1", 21, 15, "CALL - REGISTER"));
}

}  // namespace
}  // namespace xkt
