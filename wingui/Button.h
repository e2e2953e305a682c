#pragma once
// A push button; onClick runs when it is pressed (mouse, Space, Enter, BM_CLICK).
#include <functional>

#include "Wnd.h"

namespace quillmark::wingui {

struct Button : Wnd {
    void Create(HWND parent, int id, const std::string& caption);
    void OnCommand(WORD code) override;

    std::function<void()> onClick;
};

}  // namespace quillmark::wingui
