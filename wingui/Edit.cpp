#include "Edit.h"

#include <imm.h>

#include <algorithm>

namespace quillmark::wingui {

namespace {

// Without a limit of its own an edit control takes 32,767 typed characters only.
constexpr LPARAM kNoLimit = 0x7FFFFFFE;

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The field's text as the control holds it, so that the selection's offsets apply to it.
std::wstring ControlText(HWND field) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // A single-line field takes the first line.
    return text.substr(0, text.find_first_of(L"\r\n"));
}

}  // namespace

void Edit::Create(HWND parent, int id) {
    CreateControl(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent, id);
    SendMessageW(Handle(), EM_SETLIMITTEXT, kNoLimit, 0);
}

void Edit::OnCommand(WORD code) {
    if (code == EN_CHANGE && onTextChanged) onTextChanged(Text());
}

LRESULT Edit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!acceptInsertion) return DefaultProc(message, wParam, lParam);
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR: {
            const auto unit = static_cast<wchar_t>(wParam);
            // Control codes are keys (Backspace, Ctrl+V, ...), not text.
            if (unit < 32) break;
            if (IsHighSurrogate(unit)) {
                FHighSurrogate = unit;
                return 0;
            }
            std::wstring typed;
            if (FHighSurrogate != 0) typed += FHighSurrogate;
            FHighSurrogate = 0;
            Insert(typed + unit, true);
            return 0;
        }
        case WM_IME_COMPOSITION:
            if ((lParam & GCS_RESULTSTR) != 0 && InsertComposition()) return 0;
            break;
        case WM_PASTE:
            Insert(ClipboardText(Handle()), false);
            return 0;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

bool Edit::InsertComposition() {
    HIMC context = ImmGetContext(Handle());
    if (context == nullptr) return false;
    const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(bytes > 0 ? bytes : 0) / sizeof(wchar_t), L'\0');
    if (bytes > 0) ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
    ImmReleaseContext(Handle(), context);
    Insert(result, true);
    return true;
}

void Edit::Insert(std::wstring inserted, bool typed) {
    DWORD start = 0, end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring text = ControlText(Handle());
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
    const std::optional<std::wstring> accepted =
        acceptInsertion(std::wstring_view(text).substr(0, start), inserted, std::wstring_view(text).substr(end), typed);
    if (!accepted) return;
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(accepted->c_str()));
}

}  // namespace quillmark::wingui
