#include "Font.h"
#include "ListMenu.h"

void ListInit(ListMenu& list, const char* title, ListItem* items) {
    list = ListMenu{};
    list.Title = title;
    list.Items = items;
    list.ItemDY = 18;
    list.X = 8;
    list.Y = 8;
    list.Width = 304;
    list.Height = 224;
    list.Wrap = 1;
    list.LineGap = 1;
    list.CursorChar = '>';
}

ListItem* ListAdd(ListMenu& list, const char* name, ListAction action, const void* data) {
    ListItem* item = &list.Items[list.Count++];
    *item = ListItem{name, action, data};
    return item;
}

void ListComputeGeometry(ListMenu& list) {
    list.VisibleRows = static_cast<uint8_t>((list.Height - list.ItemDY + list.LineGap) / (list.LineGap + kGlyphHeight));
    list.MaxChars = static_cast<uint8_t>((list.Width - list.ItemDX - 11) / kCellWidth);
}

uint32_t ListRowY(const ListMenu& list, uint32_t index) {
    return list.Y + list.ItemDY + (index - list.FirstVisible) * (list.LineGap + kGlyphHeight);
}

uint32_t ListTitleX(const ListMenu& list) { return list.X + list.TitleDX + kTextIndent; }
uint32_t ListTextX(const ListMenu& list) { return list.X + list.ItemDX + kTextIndent; }

namespace {

// One step forward or back (with wrap-around, or stopping at the ends), then more until
// an entry with a name; at most one round through the list.
uint8_t StepToNamed(const ListMenu& list, uint8_t index, bool forward) {
    for (uint32_t tries = 0; tries < list.Count; ++tries) {
        if (forward) {
            index = index + 1 < list.Count ? index + 1 : (list.Wrap ? 0 : index);
        } else {
            index = index > 0 ? index - 1 : (list.Wrap ? list.Count - 1 : 0);
        }
        if (list.Items[index].Name != nullptr) break;
    }
    return index;
}

}  // namespace

uint8_t ListPrevious(const ListMenu& list, uint8_t index) { return StepToNamed(list, index, false); }

uint8_t ListNext(const ListMenu& list, uint8_t index) { return StepToNamed(list, index, true); }

uint8_t ListScrollFor(const ListMenu& list, uint8_t index) {
    if (index < list.FirstVisible) return index;
    if (index >= list.VisibleRows) return static_cast<uint8_t>(index - list.VisibleRows + 1);
    return 0;
}

bool ListIsVisible(const ListMenu& list, uint8_t index) {
    return index >= list.FirstVisible && index < list.FirstVisible + list.VisibleRows;
}

ItemText ListSplitName(const char* name, uint32_t maxChars) {
    uint32_t length = 0;
    if (name != nullptr) {
        while (length < maxChars && name[length] != '\0') ++length;
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (name[i] == '~') return {name, i, name + i + 1, length - i - 1};
    }
    return {name, length, nullptr, 0};
}

uint32_t ListRightPartX(const ListMenu& list, uint32_t length) {
    return list.X + list.Width - (kCellWidth * length - 1);
}
