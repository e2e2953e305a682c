// Drawing and running a list; the geometry and navigation rules are in ListGeometry.cpp.
#include "ListMenu.h"
#include "Buttons.h"
#include "Display.h"

namespace {

void DrawItem(const ListMenu& list, uint8_t index) {
    const uint32_t y = ListRowY(list, index);
    const ItemText text = ListSplitName(list.Items[index].Name, list.MaxChars);
    DrawTextN(ListTextX(list), y, text.Left, text.LeftLength);
    if (text.RightLength != 0) DrawTextN(ListRightPartX(list, text.RightLength), y, text.Right, text.RightLength);
}

void DrawCursor(const ListMenu& list, uint8_t index, bool shown) {
    if (list.CursorChar == 0) return;
    DrawCharThroughOps(list.X + list.ItemDX, ListRowY(list, index), shown ? static_cast<char>(list.CursorChar) : ' ');
}

void Redraw(const ListMenu& list) {
    Clear(GetBackground());
    DrawTextN(ListTitleX(list), list.Y + list.TitleDY, list.Title, list.MaxChars);
    const uint32_t remaining = list.Count - list.FirstVisible;
    const uint32_t shown = remaining < list.VisibleRows ? remaining : list.VisibleRows;
    for (uint32_t row = 0; row < shown; ++row) DrawItem(list, static_cast<uint8_t>(list.FirstVisible + row));
    DrawCursor(list, list.Selected, true);
    Present(true);
}

void Select(ListMenu& list, uint8_t index) {
    if (index == list.Selected) return;
    if (!ListIsVisible(list, index)) {
        list.Selected = index;
        list.FirstVisible = ListScrollFor(list, index);
        Redraw(list);
    } else if (Current().BufferA != Current().BufferB) {
        list.Selected = index;
        Redraw(list);
    } else {
        // Single buffer: move the cursor in place.
        const uint8_t previous = list.Selected;
        DrawCursor(list, previous, false);
        list.Selected = index;
        DrawCursor(list, index, true);
        DrawItem(list, previous);
        DrawItem(list, index);
    }
}

void RunSelectedAction(ListMenu& list) {
    LayerContext* const noted = CurrentLayerContext;
    ListItem& item = list.Items[list.Selected];
    if (item.Action != nullptr) {
        const ListActionArgs args{&list, &item};
        item.Action(&args);
    }
    CurrentLayerContext = noted;
    if (!list.ExitRequested) Redraw(list);
}

}  // namespace

void ListRun(ListMenu& list, bool allowBack) {
    if (list.Count == 0) return;
    ListComputeGeometry(list);
    if (list.Items[list.Selected].Name == nullptr) list.Selected = ListPrevious(list, list.Selected);
    list.FirstVisible = ListScrollFor(list, list.Selected);
    Redraw(list);

    list.ExitRequested = 0;
    uint32_t previous = 0;
    do {
        const uint32_t buttons = ReadButtons();
        const uint32_t released = Released(previous, buttons);
        if (released & KEY_UP) Select(list, ListPrevious(list, list.Selected));
        if (released & KEY_DOWN) Select(list, ListNext(list, list.Selected));
        if (released & KEY_SELECT) RunSelectedAction(list);
        if ((released & KEY_BACK) && allowBack) list.ExitRequested = 1;
        if (list.IdleCallback != nullptr) {
            const ListIdleArgs args{&list};
            list.IdleCallback(&args);
        }
        previous = buttons;
    } while (!list.ExitRequested);
}
