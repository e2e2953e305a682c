#include "SystemEncoding.h"

#include <gtest/gtest.h>

#include "TestSupportPosix.h"

namespace quillmark {
namespace {

using test::ScopedLocale;

const std::string kAscii = "RETRO-GO ~ fw 1.0 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}";

TEST(SystemEncodingPosix, AsciiPassesUnchangedInEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8", "no_SUCH.locale"}) {
        ScopedLocale scoped(locale);
        EXPECT_EQ(ToSystemEncoding(kAscii), kAscii) << locale;
        EXPECT_EQ(FromSystemEncoding(kAscii), kAscii) << locale;
    }
}

TEST(SystemEncodingPosix, Utf8LocaleKeepsEveryCharacter) {
    ScopedLocale scoped("C.UTF-8");
    EXPECT_EQ(ToSystemEncoding("M\xC3\x9C"
                               "SIK \xE2\x82\xAC"),
              "M\xC3\x9C"
              "SIK \xE2\x82\xAC");
    EXPECT_EQ(FromSystemEncoding("\xC3\xA9"), "\xC3\xA9");
}

TEST(SystemEncodingPosix, UnrepresentableCharactersBecomeQuestionMarks) {
    ScopedLocale scoped("C");
    // One "?" per character, whatever its UTF-8 length.
    EXPECT_EQ(ToSystemEncoding("M\xC3\x9C"
                               "SIK \xE2\x82\xAC \xF0\x9F\x8E\xAE!"),
              "M?SIK ? ?!");
}

TEST(SystemEncodingPosix, MalformedInputIsReplacedNotDropped) {
    ScopedLocale scoped("C.UTF-8");
    EXPECT_EQ(ToSystemEncoding("A\xFF"
                               "B\xC3"),
              "A?B?");
    ScopedLocale ascii("C");
    EXPECT_EQ(FromSystemEncoding("A\xE9"
                                 "B"),
              "A\xEF\xBF\xBD"
              "B");
}

}  // namespace
}  // namespace quillmark
