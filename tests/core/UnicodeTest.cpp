#include "Unicode.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

const char16_t kReplacement16 = 0xFFFD;
const wchar_t kReplacementWide = 0xFFFD;

// Wide text is UTF-32 where wchar_t has 32 bits, UTF-16 (a surrogate pair beyond U+FFFF)
// on Windows.
TEST(Unicode, TextRoundTripsThroughUtf16AndWide) {
    const struct {
        std::string utf8;
        std::u16string utf16;
        std::wstring wide;
    } cases[] = {
        {"", u"", L""},
        {"image.bin", u"image.bin", L"image.bin"},
        {"\u00E9\u20AC\U0001F600",
         {0xE9, 0x20AC, 0xD83D, 0xDE00},
         sizeof(wchar_t) == 2 ? std::wstring{wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00)}
                              : std::wstring{wchar_t(0xE9), wchar_t(0x20AC), static_cast<wchar_t>(0x1F600)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8FromWide(c.wide), c.utf8) << c.utf8;
    }
}

// Each byte of a malformed sequence that cannot start a character becomes one U+FFFD, on
// every platform alike.
TEST(Unicode, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::size_t replacements;
    } cases[] = {
        {"\xFF", 1},              // no lead byte
        {"\xC3", 1},              // cut off
        {"\xC0\xAF", 2},          // overlong "/"
        {"\xED\xA0\x80", 3},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", 4},  // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        const std::string text = "a" + c.utf8 + "b";
        EXPECT_EQ(Utf16FromUtf8(text), u"a" + std::u16string(c.replacements, kReplacement16) + u"b");
        EXPECT_EQ(WideFromUtf8(text), L"a" + std::wstring(c.replacements, kReplacementWide) + L"b");
    }
}

TEST(Unicode, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf8FromUtf16(u"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8FromUtf16(u"\xDE00z"), "\xEF\xBF\xBDz");
    EXPECT_EQ(Utf8FromWide(std::wstring{wchar_t(0xD83D)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillmark
