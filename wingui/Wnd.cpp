#include "Wnd.h"

#include <commctrl.h>

#include "Unicode.h"

namespace quillmark::wingui {

namespace {

constexpr wchar_t kOwnerProperty[] = L"Quillmark.Wnd";
constexpr UINT_PTR kSubclassId = 1;

// A child's notification goes back to the child's own Wnd.
bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Menus and accelerators send WM_COMMAND with a zero lParam, so those fall through to the
    // window's own WndProc.
    if (message == WM_COMMAND && lParam != 0) {
        if (Wnd* child = Wnd::FromHandle(reinterpret_cast<HWND>(lParam))) {
            child->OnCommand(HIWORD(wParam));
            result = 0;
            return true;
        }
    } else if (message == WM_NOTIFY) {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        if (Wnd* child = Wnd::FromHandle(header.hwndFrom)) {
            result = child->OnNotify(header);
            return true;
        }
    }
    return false;
}

}  // namespace

// The property and subclass go before DestroyWindow: the derived part of the object is already
// destroyed here, so messages sent during destruction must not reach it. After WM_NCDESTROY the
// handle is null and nothing is left to do.
Wnd::~Wnd() {
    if (FHwnd == nullptr) return;
    HWND hwnd = FHwnd;
    RemovePropW(hwnd, kOwnerProperty);
    if (FControl) RemoveWindowSubclass(hwnd, ControlProc, kSubclassId);
    FHwnd = nullptr;
    DestroyWindow(hwnd);
}

Wnd* Wnd::FromHandle(HWND hwnd) { return static_cast<Wnd*>(GetPropW(hwnd, kOwnerProperty)); }

void Wnd::Attach(HWND hwnd) {
    FHwnd = hwnd;
    SetPropW(hwnd, kOwnerProperty, this);
}

void Wnd::CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int id,
                        const std::string& text) {
    HWND hwnd = CreateWindowExW(exStyle, className, WideFromUtf8(text).c_str(), style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return;
    FControl = true;
    Attach(hwnd);
    SetWindowSubclass(hwnd, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void Wnd::CreateTopLevel(const wchar_t* className, HICON icon, DWORD style, const std::string& caption,
                         const RECT& outer) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    if (!GetClassInfoExW(instance, className, &windowClass)) {
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = TopLevelProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = className;
        RegisterClassExW(&windowClass);
    }
    CreateWindowExW(0, className, WideFromUtf8(caption).c_str(), style, outer.left, outer.top, outer.right - outer.left,
                    outer.bottom - outer.top, nullptr, nullptr, instance, this);
}

LRESULT CALLBACK Wnd::TopLevelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The Wnd is known from WM_NCCREATE on; a few messages come before it.
    if (message == WM_NCCREATE)
        static_cast<Wnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams)->Attach(hwnd);
    if (Wnd* self = FromHandle(hwnd)) return self->Dispatch(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Wnd::ControlProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<Wnd*>(self)->Dispatch(message, wParam, lParam);
}

LRESULT Wnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Reflection comes first, so WndProc never sees a notification whose sender has a Wnd.
    if (Reflect(message, wParam, lParam, result)) return result;
    // The window is gone after this message: the Wnd lets go of it.
    if (message == WM_NCDESTROY) {
        HWND hwnd = FHwnd;
        RemovePropW(hwnd, kOwnerProperty);
        // DefaultProc reads FHwnd, so the handle is cleared only after this call.
        const LRESULT done = DefaultProc(message, wParam, lParam);
        if (FControl) RemoveWindowSubclass(hwnd, ControlProc, kSubclassId);
        FHwnd = nullptr;
        return done;
    }
    return WndProc(message, wParam, lParam);
}

LRESULT Wnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam) { return DefaultProc(message, wParam, lParam); }

LRESULT Wnd::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (FControl) return DefSubclassProc(FHwnd, message, wParam, lParam);
    return DefWindowProcW(FHwnd, message, wParam, lParam);
}

std::string Wnd::Text() const {
    const int length = GetWindowTextLengthW(FHwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(FHwnd, text.data(), length + 1)));
    return Utf8FromWide(text);
}

void Wnd::SetText(const std::string& utf8) { SetWindowTextW(FHwnd, WideFromUtf8(utf8).c_str()); }

void Wnd::SetEnabled(bool enabled) { EnableWindow(FHwnd, enabled ? TRUE : FALSE); }

bool Wnd::Enabled() const { return IsWindowEnabled(FHwnd) != FALSE; }

// SW_SHOWNA shows the window without activating it.
void Wnd::SetVisible(bool visible) { ShowWindow(FHwnd, visible ? SW_SHOWNA : SW_HIDE); }

void Wnd::SetFont(HFONT font) { SendMessageW(FHwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

void Wnd::SetBounds(const RECT& bounds) {
    // Edges become a size: left 10 and right 110 give a width of 100.
    SetWindowPos(FHwnd, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Wnd::Bounds() const {
    RECT bounds{};
    GetWindowRect(FHwnd, &bounds);
    // A RECT is mapped as two points, its corners, from screen to parent coordinates; without a
    // parent they stay in screen coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(FHwnd), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

}  // namespace quillmark::wingui
