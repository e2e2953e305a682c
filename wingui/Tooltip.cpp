#include "Tooltip.h"
#include "Unicode.h"

#include <commctrl.h>

#include <vector>

namespace quillmark::wingui {

namespace {

// Wide enough for the longest reason; the tip breaks its text at the line ends.
constexpr int kMaxTipWidth = 600;

TTTOOLINFOW ToolOf(HWND owner, const Wnd& control) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control.Handle());
    return tool;
}

}  // namespace

void Tooltip::Create(HWND owner) {
    FOwner = owner;
    CreateControl(TOOLTIPS_CLASSW, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, WS_EX_TOPMOST, owner, 0);
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(Handle(), TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

void Tooltip::AddControl(const Wnd& control, const std::string& text) {
    std::wstring wide = WideFromUtf8(text);
    TTTOOLINFOW tool = ToolOf(FOwner, control);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.lpszText = wide.data();
    SendMessageW(Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltip::AddArea(const Wnd& control, const std::string& text) {
    std::wstring wide = WideFromUtf8(text);
    TTTOOLINFOW tool = ToolOf(FOwner, control);
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = control.Bounds();
    tool.lpszText = wide.data();
    SendMessageW(Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltip::SetToolText(const Wnd& control, const std::string& text) {
    std::wstring wide = WideFromUtf8(text);
    TTTOOLINFOW tool = ToolOf(FOwner, control);
    tool.lpszText = wide.data();
    SendMessageW(Handle(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltip::MoveTool(const Wnd& control) {
    TTTOOLINFOW tool = ToolOf(FOwner, control);
    tool.rect = control.Bounds();
    SendMessageW(Handle(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string Tooltip::ToolText(const Wnd& control) const {
    // TTM_GETTEXTW takes the buffer's length in wParam (comctl32 version 6).
    std::vector<wchar_t> buffer(4096, L'\0');
    TTTOOLINFOW tool = ToolOf(FOwner, control);
    tool.lpszText = buffer.data();
    SendMessageW(Handle(), TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&tool));
    return Utf8FromWide(buffer.data());
}

}  // namespace quillmark::wingui
