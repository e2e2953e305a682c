#pragma once
// A static text of fixed size, left-aligned and centred vertically.
#include "Wnd.h"

namespace quillmark::wingui {

struct Label : Wnd {
    void Create(HWND parent, int id, const std::string& text);
};

}  // namespace quillmark::wingui
