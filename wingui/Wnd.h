#pragma once
// The base of every window of the Win32 view: it owns one HWND and its window procedure.
// Texts cross this boundary as UTF-8 and are widened once, at the call into the system.
// A parent reflects the notifications it receives for a child (WM_COMMAND, WM_NOTIFY) to
// the child's own Wnd, so each control's behaviour stays with the control.
#include <windows.h>

#include <string>

namespace quillmark::wingui {

class Wnd {
public:
    Wnd() = default;
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;
    virtual ~Wnd();

    HWND Handle() const { return FHwnd; }
    // The Wnd that owns the window, or null for a window made elsewhere.
    static Wnd* FromHandle(HWND hwnd);

    std::string Text() const;
    void SetText(const std::string& utf8);
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetVisible(bool visible);
    void SetFont(HFONT font);
    // Position and size in the parent's client pixels.
    void SetBounds(const RECT& bounds);
    RECT Bounds() const;

    // A notification the parent received for this window: the code of a WM_COMMAND, the
    // header of a WM_NOTIFY.
    virtual void OnCommand(WORD) {}
    virtual LRESULT OnNotify(NMHDR&) { return 0; }

protected:
    // Makes a window of a system class (a control, or a popup such as a tooltip) and takes
    // over its window procedure.
    void CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int id,
                       const std::string& text = {});
    // Makes a top-level window of a class of this program's own (registered on first use).
    void CreateTopLevel(const wchar_t* className, HICON icon, DWORD style, const std::string& caption,
                        const RECT& outer);

    // The window procedure; what it leaves goes to DefaultProc.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own procedure for a control, DefWindowProcW for a top-level window.
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Attach(HWND hwnd);
    static LRESULT CALLBACK ControlProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK TopLevelProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND FHwnd = nullptr;
    bool FControl = false;
};

}  // namespace quillmark::wingui
