#include "ProgressBar.h"

#include <commctrl.h>

namespace quillmark::wingui {

namespace {

constexpr UINT kMarqueeMilliseconds = 30;

}  // namespace

void ProgressBar::Create(HWND parent, int id) { CreateControl(PROGRESS_CLASSW, WS_CHILD | PBS_SMOOTH, 0, parent, id); }

void ProgressBar::SetProgress(std::int32_t current, std::int32_t total) {
    const bool marquee = total <= 0;
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    SetWindowLongPtrW(Handle(), GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~LONG_PTR{PBS_MARQUEE});
    SendMessageW(Handle(), PBM_SETMARQUEE, marquee ? TRUE : FALSE, kMarqueeMilliseconds);
    if (marquee) return;
    SendMessageW(Handle(), PBM_SETRANGE32, 0, total);
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(current), 0);
}

std::int32_t ProgressBar::Position() const {
    return static_cast<std::int32_t>(SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

std::int32_t ProgressBar::Total() const {
    return static_cast<std::int32_t>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0));
}

bool ProgressBar::Marquee() const { return (GetWindowLongPtrW(Handle(), GWL_STYLE) & PBS_MARQUEE) != 0; }

}  // namespace quillmark::wingui
