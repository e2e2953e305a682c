// The ANSI code page as Windows sets it for the process; the Western one (1252) is what a
// fresh Wine prefix and most Western installations use.
#include <windows.h>
#include <gtest/gtest.h>

#include "SystemEncoding.h"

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

}  // namespace
}  // namespace quillmark
