#pragma once
// The window's design: every visible component with its name, text, place in client
// pixels at the designed size and the edges it keeps its distance to when the window is
// resized. Labels come first, then the controls that take input in tab order.
#include <optional>
#include <span>

#include "FormFields.h"
#include "WindowPlacement.h"

namespace quillmark {

// The client area at creation; the window is never made smaller.
inline constexpr WindowSize kDesignClientSize{558, 371};

enum Anchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

enum class ControlKind {
    Label,          // static text, left-aligned, centred vertically
    Edit,           // single-line text field of `field`
    Button,         // push button with `text` as caption
    ResetModeList,  // drop-down list of kResetModeNames, selection only
    ProgressBar,    // thin bar without text, shown while a procedure runs
};

struct ControlDesign {
    const char* name;
    ControlKind kind;
    const char* text;  // caption of a label or button, else empty
    WindowRect rect;
    unsigned anchors;
    std::optional<TextField> field;  // the field an edit shows
};

std::span<const ControlDesign> FormDesign();

// Where the control stands in a client area of that size: held at both edges of an axis
// it grows with the window, held only at the far edge it moves with it.
WindowRect AnchoredRect(const ControlDesign& control, WindowSize clientSize);

}  // namespace quillmark
