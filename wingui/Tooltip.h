#pragma once
// The hints: one tooltip control shows a text for each of several areas of a window.
// A tool is either a whole control (while it takes mouse input) or a rectangle of its
// parent, which also works over a disabled control: a disabled child passes the mouse on
// to its parent.
#include "Wnd.h"

namespace quillmark::wingui {

struct Tooltip : Wnd {
    void Create(HWND owner);
    // A hint for the control.
    void AddControl(const Wnd& control, const std::string& text);
    // A hint for the area of the parent that the control covers; SetToolText changes it,
    // MoveTool follows the control.
    void AddArea(const Wnd& control, const std::string& text);
    void SetToolText(const Wnd& control, const std::string& text);
    void MoveTool(const Wnd& control);
    // The text the tool shows; empty for none.
    std::string ToolText(const Wnd& control) const;

private:
    HWND FOwner = nullptr;
};

}  // namespace quillmark::wingui
