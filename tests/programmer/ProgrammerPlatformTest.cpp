#include "Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillmark {
namespace {

TEST(ProgrammerPlatform, WideTextHoldsOneCodePointPerCharacter) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"image.bin", L"image.bin"},
        {"\u00E9\u20AC\U0001F600", std::wstring{wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WideFromUtf8(c.utf8), c.wide);
        EXPECT_EQ(platform::Utf8FromWide(c.wide), c.utf8);
    }
}

TEST(ProgrammerPlatform, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::wstring r(1, wchar_t(0xFFFD));
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"a\xFF" "b", L"a" + r + L"b"},
        {"\xC3", r},                      // cut off
        {"\xC0\xAF", r + r},              // overlong "/"
        {"\xED\xA0\x80", r + r + r},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(platform::WideFromUtf8(c.utf8), c.wide);
}

TEST(ProgrammerPlatform, DebugOutputGoesToStandardErrorOnlyWithTheSwitch) {
    const struct {
        const char* value;
        const char* output;
    } cases[] = {{nullptr, ""}, {"", ""}, {"0", ""}, {"1", "LoadBar 1 2\n"}, {"yes", "LoadBar 1 2\n"}};
    for (const auto& c : cases) {
        if (c.value != nullptr)
            setenv("QUILLMARK_DEBUG_OUTPUT", c.value, 1);
        else
            unsetenv("QUILLMARK_DEBUG_OUTPUT");
        ::testing::internal::CaptureStderr();
        platform::DebugOutput(L"LoadBar 1 2");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.output);
    }
    unsetenv("QUILLMARK_DEBUG_OUTPUT");
}

}  // namespace
}  // namespace quillmark
