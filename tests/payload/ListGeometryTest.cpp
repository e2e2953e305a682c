// ListMenu geometry, navigation and name layout, without drawing.
#include "ListMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MenuList {
    explicit MenuList(int count) : items(static_cast<std::size_t>(count) + 1) {
        ListInit(list, "TITLE", items.data());
        list.LineGap = 4;
        for (int i = 0; i < count; ++i) ListAdd(list, "ENTRY", nullptr, nullptr);
        ListComputeGeometry(list);
    }
    std::vector<ListItem> items;
    ListMenu list;
};

TEST(ListGeometry, MenuListsShowSeventeenRowsOfFortyEightCharacters) {
    MenuList menu(4);
    EXPECT_EQ(menu.list.VisibleRows, 17);
    EXPECT_EQ(menu.list.MaxChars, 48);
    EXPECT_EQ(ListTitleX(menu.list), 20u);
    EXPECT_EQ(ListTextX(menu.list), 20u);
    EXPECT_EQ(ListRowY(menu.list, 0), 26u);
    EXPECT_EQ(ListRowY(menu.list, 16), 26u + 12 * 16);
    menu.list.FirstVisible = 3;
    EXPECT_EQ(ListRowY(menu.list, 4), 38u);
}

TEST(ListGeometry, InitSetsTheDefaults) {
    ListMenu list;
    ListItem items[1];
    ListInit(list, "T", items);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.ItemDY, 18);
    EXPECT_EQ(list.X, 8);
    EXPECT_EQ(list.Y, 8);
    EXPECT_EQ(list.Width, 304);
    EXPECT_EQ(list.Height, 224);
    EXPECT_EQ(list.Wrap, 1);
    EXPECT_EQ(list.LineGap, 1);
    EXPECT_EQ(list.CursorChar, '>');
    EXPECT_EQ(list.IdleCallback, nullptr);
}

TEST(ListNavigation, StepsWrapAndSkipEntriesWithoutName) {
    MenuList menu(5);
    menu.items[2].Name = nullptr;
    EXPECT_EQ(ListNext(menu.list, 1), 3);
    EXPECT_EQ(ListPrevious(menu.list, 3), 1);
    EXPECT_EQ(ListNext(menu.list, 4), 0);
    EXPECT_EQ(ListPrevious(menu.list, 0), 4);
    menu.list.Wrap = 0;
    EXPECT_EQ(ListNext(menu.list, 4), 4);
    EXPECT_EQ(ListPrevious(menu.list, 0), 0);
}

TEST(ListNavigation, ScrollingKeepsTheSelectionOnScreen) {
    MenuList menu(20);
    // Down from entry 16 (last row) to 17: entries 1-17 shown.
    EXPECT_FALSE(ListIsVisible(menu.list, 17));
    EXPECT_EQ(ListScrollFor(menu.list, 17), 1);
    // Up from entry 0 wraps to 19, scrolled to the bottom row.
    EXPECT_EQ(ListPrevious(menu.list, 0), 19);
    EXPECT_EQ(ListScrollFor(menu.list, 19), 3);
    // Down from the last entry wraps to 0, shown from the top.
    menu.list.FirstVisible = 3;
    EXPECT_EQ(ListNext(menu.list, 19), 0);
    EXPECT_FALSE(ListIsVisible(menu.list, 0));
    EXPECT_EQ(ListScrollFor(menu.list, 0), 0);
    EXPECT_TRUE(ListIsVisible(menu.list, 19));
}

std::string Part(const char* text, std::uint32_t length) { return text ? std::string(text, length) : std::string(); }

TEST(ListNames, CutToMaxCharsAndSplitAtTheFirstTilde) {
    const std::string sixty(60, 'N');
    ItemText text = ListSplitName(sixty.c_str(), 48);
    EXPECT_EQ(Part(text.Left, text.LeftLength), std::string(48, 'N'));
    EXPECT_EQ(text.RightLength, 0u);

    text = ListSplitName("GAME~1.2~X", 48);
    EXPECT_EQ(Part(text.Left, text.LeftLength), "GAME");
    EXPECT_EQ(Part(text.Right, text.RightLength), "1.2~X");

    text = ListSplitName("LEFT~", 48);
    EXPECT_EQ(Part(text.Left, text.LeftLength), "LEFT");
    EXPECT_EQ(text.RightLength, 0u);

    // A "~" beyond the cut does not split.
    const std::string late = std::string(50, 'L') + "~R";
    text = ListSplitName(late.c_str(), 48);
    EXPECT_EQ(text.LeftLength, 48u);
    EXPECT_EQ(text.RightLength, 0u);

    text = ListSplitName(nullptr, 48);
    EXPECT_EQ(text.LeftLength, 0u);
}

TEST(ListNames, RightPartEndsAtTheListsLastPixelColumn) {
    MenuList menu(1);
    for (std::uint32_t length : {1u, 3u, 10u}) {
        const std::uint32_t x = ListRightPartX(menu.list, length);
        // The last glyph's five columns end at 311.
        EXPECT_EQ(x + 6 * (length - 1) + 4, 311u) << length;
    }
}

}  // namespace
