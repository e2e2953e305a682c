// The memory viewer's paging limits and its character column.
#include "ViewerPaging.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kStart = 0x08000000;
constexpr std::uint32_t kLast = 0x08040000 - 200;

TEST(ViewerPaging, StepsStopAtTheRegionLimits) {
    std::uint32_t c = kStart + 100;
    EXPECT_TRUE(PageBack(c, kStart, 200));
    EXPECT_EQ(c, kStart);
    EXPECT_FALSE(PageBack(c, kStart, 200));  // at the start: no change, no redraw
    EXPECT_EQ(c, kStart);

    c = kLast - 50;
    EXPECT_TRUE(PageForward(c, kLast, 200));
    EXPECT_EQ(c, kLast);
    EXPECT_FALSE(PageForward(c, kLast, 200));

    c = kStart + 0x3000;
    EXPECT_TRUE(PageBack(c, kStart, 0x1000));
    EXPECT_EQ(c, kStart + 0x2000);
    EXPECT_TRUE(PageForward(c, kLast, 0x1000));
    EXPECT_EQ(c, kStart + 0x3000);
}

TEST(ViewerPaging, ItcmViewerReachesItsLastPageStart) {
    std::uint32_t c = 0;
    const std::uint32_t last = 0x10000 - 200;
    while (PageForward(c, last, 0x1000)) {}
    EXPECT_EQ(c, 0x0000FF38u);
}

TEST(ViewerPaging, CharacterColumnShowsGlyphsOrDots) {
    EXPECT_EQ(ShownCharacter(0x41), 'A');
    EXPECT_EQ(ShownCharacter(0x20), ' ');
    EXPECT_EQ(ShownCharacter(0x7F), '\x7F');
    EXPECT_EQ(ShownCharacter(0x80), '.');
    EXPECT_EQ(ShownCharacter(0x1F), '.');
    EXPECT_EQ(ShownCharacter(0x00), '.');
}

}  // namespace
