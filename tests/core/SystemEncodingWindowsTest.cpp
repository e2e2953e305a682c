// The ANSI code page as Windows sets it for the process; the Western one (1252) is what a
// fresh Wine prefix and most Western installations use.
#include <windows.h>
#include <gtest/gtest.h>

#include "SystemEncoding.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

TEST(SystemEncodingWindows, AsciiPassesUnchanged) {
    const std::string ascii = "RETRO-GO ~ fw 1.0 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}";
    EXPECT_EQ(ToSystemEncoding(ascii), ascii);
    EXPECT_EQ(FromSystemEncoding(ascii), ascii);
}

TEST(SystemEncodingWindows, WesternCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
    EXPECT_EQ(ToSystemEncoding("M\xC3\x9C"
                               "SIK \xE2\x82\xAC"),
              "M\xDC"
              "SIK \x80");  // "MÜSIK €"
    EXPECT_EQ(FromSystemEncoding("M\xDC"
                                 "SIK \x80"),
              "M\xC3\x9C"
              "SIK \xE2\x82\xAC");
    // One "?" per character the code page lacks, whatever its UTF-8 or UTF-16 length, and
    // no look-alike: "ł" (U+0142) does not become "l".
    EXPECT_EQ(ToSystemEncoding("\xC5\x82 \xE6\x97\xA5 \xF0\x9F\x8E\xAE!"), "? ? ?!");
    EXPECT_EQ(ToSystemEncoding("A\xFF"
                               "B\xC3"),
              "A?B?");
}

// A system whose ANSI code page is UTF-8 (Windows' "Unicode UTF-8 for worldwide language
// support"): every character is kept, none becomes "?" and the text is not lost. Windows
// refuses the conversion's flags and default character for UTF-8 and gives nothing; Wine
// accepts them, so only a run on Windows shows that fault.
TEST(SystemEncodingWindows, Utf8CodePageKeepsEveryCharacter) {
    const std::string utf8 =
        "M\xC3\x9C"
        "SIK \xE2\x82\xAC \xC5\x82 \xF0\x9F\x8E\xAE";  // "MÜSIK € ł 🎮"
    EXPECT_EQ(windows::CodePageFromWide(WideFromUtf8(utf8), CP_UTF8), utf8);
    EXPECT_TRUE(windows::IsUnicodeCodePage(CP_UTF8));
    EXPECT_FALSE(windows::IsUnicodeCodePage(1252));
}

}  // namespace
}  // namespace quillmark
