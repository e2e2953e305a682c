#include "ComboBox.h"
#include "Unicode.h"

namespace quillmark::wingui {

void ComboBox::Create(HWND parent, int id) {
    CreateControl(L"COMBOBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, parent, id);
}

void ComboBox::AddItem(const std::string& text) {
    SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

// The system sends no CBN_SELCHANGE for this message, so onSelectionChanged does not run. An index
// of -1 clears the selection.
void ComboBox::SetSelected(int index) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int ComboBox::Selected() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void ComboBox::SetFieldHeight(int height) {
    // The item height of entry -1 is the selection field's inside: the frame adds to it.
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    const int inside = static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // A window 24 high with an inside of 18 has a frame of 6, so asking for 30 sets the inside to
    // 24.
    const int frame = (outer.bottom - outer.top) - inside;
    if (height > frame) SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
}

void ComboBox::OnCommand(WORD code) {
    if (code == CBN_SELCHANGE && onSelectionChanged) onSelectionChanged(Selected());
}

}  // namespace quillmark::wingui
