// Windows-1250 to UTF-8 against glibc's own CP1250 table (on Windows, against the
// system's own code page 1250).
#include "Windows1250.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <optional>
#include <string>

namespace xkt {
namespace {

#ifdef _WIN32
// Windows' own conversion of each byte through code page 1250: its table gives the five
// bytes that the code page leaves undefined as the C1 controls of the same number.
TEST(Windows1250Test, EveryByteMatchesWindowsCodePage1250) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char in = static_cast<char>(b);
        wchar_t wide[2];
        ASSERT_EQ(MultiByteToWideChar(1250, 0, &in, 1, wide, 2), 1);
        char utf8[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
        ASSERT_GT(n, 0);
        EXPECT_EQ(Windows1250ToUtf8(std::string(1, in)), std::string(utf8, size_t(n)));
    }
}
#else

// glibc's UTF-8 form of one Windows-1250 byte, or nothing when glibc leaves it undefined.
std::optional<std::string> IconvOf(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(out, op);
}

TEST(Windows1250Test, IconvKnowsCp1250) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    iconv_close(cd);
}

TEST(Windows1250Test, EveryDefinedByteMatchesGlibc) {
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto expected = IconvOf(static_cast<unsigned char>(b));
        if (!expected) continue;
        ++defined;
        EXPECT_EQ(Windows1250ToUtf8(std::string(1, static_cast<char>(b))), *expected);
    }
    EXPECT_EQ(defined, 251);
}

TEST(Windows1250Test, TheFiveUndefinedBytesBecomeTheirC1Controls) {
    for (const unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        SCOPED_TRACE(int(b));
        EXPECT_FALSE(IconvOf(b).has_value());
        const std::string expected = {static_cast<char>(0xC2), static_cast<char>(b)};
        EXPECT_EQ(Windows1250ToUtf8(std::string(1, static_cast<char>(b))), expected);
    }
}

#endif

TEST(Windows1250Test, ConvertsWholeNames) {
    // "Výpis registrů.TXT" and "ŽLUŤOUČKÝ KŮŇ" in Windows-1250.
    EXPECT_EQ(Windows1250ToUtf8("V\xFDpis registr\xF9.TXT"), "V\u00FDpis registr\u016F.TXT");
    EXPECT_EQ(Windows1250ToUtf8("\x8ELU\x8DOU\xC8K\xDD K\xD9\xD2"), "\u017DLU\u0164OU\u010CK\u00DD K\u016E\u0147");
    EXPECT_EQ(Windows1250ToUtf8(""), "");
    EXPECT_EQ(Windows1250ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace xkt
