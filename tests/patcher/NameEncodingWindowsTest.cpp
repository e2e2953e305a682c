// The firmware names under the ANSI code page as Windows sets it for the process.
#include <windows.h>
#include <gtest/gtest.h>

#include "NameEncoding.h"

namespace quillmark {
namespace {

// A firmware name keeps one byte per character of the code page; a character it lacks is
// refused, not stored as "?" or as a look-alike.
TEST(NameEncodingWindows, NameWithACharacterOutsideTheCodePageIsRefused) {
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
    const NameBytes western = ToNameEncoding("M\xC3\xBCller \xE2\x82\xAC?");  // "Müller €?"
    EXPECT_EQ(western.text8, "M\xFCller \x80?");
    EXPECT_FALSE(western.refused);
    const NameBytes polish = ToNameEncoding(
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA");  // "Łódź"
    EXPECT_EQ(polish.refused, std::optional<std::string>("\xC5\x81"));
    EXPECT_EQ(polish.encoding, "code page 1252");
}

}  // namespace
}  // namespace quillmark
