#pragma once
// The list screen every menu of the payload uses: a title, named entries, a cursor,
// scrolling and wrap-around, and an action per entry, driven by button releases.
#include <stdint.h>

struct ListMenu;
struct ListItem;

struct ListActionArgs {
    ListMenu* List;
    ListItem* Item;
};
struct ListIdleArgs {
    ListMenu* List;
};
using ListAction = void (*)(const ListActionArgs* args);
using ListIdleCallback = void (*)(const ListIdleArgs* args);

struct ListItem {
    const char* Name;  // none: the entry cannot be selected
    ListAction Action;
    const void* Data;  // handed through to the action
};

struct ListMenu {
    const char* Title;
    ListItem* Items;  // storage supplied and bounded by the owner
    uint8_t Count;
    uint8_t Selected;
    uint16_t TitleDX, TitleDY;
    uint16_t ItemDX, ItemDY;
    uint8_t ExitRequested;
    ListIdleCallback IdleCallback;
    uint16_t X, Y;
    uint16_t Width, Height;
    uint8_t VisibleRows;
    uint8_t MaxChars;
    uint8_t FirstVisible;
    uint8_t Wrap;
    uint16_t LineGap;
    uint8_t CursorChar;  // 0: no cursor
};

void ListInit(ListMenu& list, const char* title, ListItem* items);
ListItem* ListAdd(ListMenu& list, const char* name, ListAction action, const void* data);
// Shows the list and handles buttons until the list is left.
void ListRun(ListMenu& list, bool allowBack);

// --- Geometry and navigation (no drawing) ---

constexpr uint32_t kTextIndent = 12;  // entry text and title, right of the cursor column

void ListComputeGeometry(ListMenu& list);
uint32_t ListRowY(const ListMenu& list, uint32_t index);
uint32_t ListTitleX(const ListMenu& list);
uint32_t ListTextX(const ListMenu& list);
uint8_t ListPrevious(const ListMenu& list, uint8_t index);
uint8_t ListNext(const ListMenu& list, uint8_t index);
uint8_t ListScrollFor(const ListMenu& list, uint8_t index);
bool ListIsVisible(const ListMenu& list, uint8_t index);

// An entry's name cut to `maxChars`, split at its first "~" into a left part and a
// part drawn right-aligned.
struct ItemText {
    const char* Left;
    uint32_t LeftLength;
    const char* Right;  // none when the name holds no "~"
    uint32_t RightLength;
};
ItemText ListSplitName(const char* name, uint32_t maxChars);
// x of the right-aligned part: its last pixel column is the list's right edge.
uint32_t ListRightPartX(const ListMenu& list, uint32_t length);
