/*
 * Creates a system push button and passes its click notification on to onClick, if one is set.
 */
#include "Button.h"

namespace quillmark::wingui {

void Button::Create(HWND parent, int id, const std::string& caption) {
    CreateControl(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, id, caption);
}

void Button::OnCommand(WORD code) {
    if (code == BN_CLICKED && onClick) onClick();
}

}  // namespace quillmark::wingui
