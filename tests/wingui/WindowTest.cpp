/*
 * Plays the user by posting messages to the form's controls and then draining the thread's queue,
 * so a helper returns once the posted input has been handled. Controls are found by name through
 * the form, so CreatedWindow or ShownWindow must come before any of the other helpers that name
 * one.
 */
#include "WindowTest.h"

#include <filesystem>

#include "Paths.h"
#include "Unicode.h"
#include "Wnd.h"

namespace quillmark::test {

namespace {

constexpr BYTE kKeyDown = 0x80;

// The low word of lParam is the repeat count and the scan code starts at bit 16; the release also
// sets the two top bits, for "was down" and "going up".
void PostKey(HWND target, UINT virtualKey) {
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | 0xC0000000u);
}

}  // namespace

WindowTest::WindowTest()
    : FProgramFolder(FFolder.File("Grüße-日本")), FProgramPath(FProgramFolder + "\\quillmark.exe") {
    std::filesystem::create_directory(PathFromUtf8(FProgramFolder));
}

// Messages left after the window is gone are drained here, or the next test in this thread would
// receive them.
WindowTest::~WindowTest() {
    FWindow.reset();
    Pump();
}

wingui::TFormMain& WindowTest::CreatedWindow() {
    FWindow = std::make_unique<wingui::TFormMain>(FModals, FProgramPath);
    Pump();
    return *FWindow;
}

wingui::TFormMain& WindowTest::ShownWindow() {
    CreatedWindow();
    FWindow->Show();
    Pump();
    return *FWindow;
}

void WindowTest::Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (FWindow) {
            FWindow->Deliver(message);
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

HWND WindowTest::Control(const std::string& name) {
    HWND control = FWindow->FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

std::string WindowTest::TextOf(const std::string& name) {
    HWND control = Control(name);
    // The extra character is room for the NUL, which the resize then drops.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

bool WindowTest::IsEnabled(const std::string& name) { return IsWindowEnabled(Control(name)) != FALSE; }

RECT WindowTest::ClientRectOf(const std::string& name) {
    HWND control = Control(name);
    RECT bounds{};
    GetWindowRect(control, &bounds);
    // The rectangle is converted as two points, its opposite corners.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

void WindowTest::PressKey(const std::string& name, UINT virtualKey) {
    PostKey(Control(name), virtualKey);
    Pump();
}

void WindowTest::Type(const std::string& name, const std::string& text) {
    HWND target = Control(name);
    for (const wchar_t character : WideFromUtf8(text)) {
        const SHORT key = VkKeyScanW(character);
        const bool shifted = (HIBYTE(key) & 1) != 0;
        // Bit 0 of the high byte is Shift. Characters that need Ctrl or Alt, or have no key, go as
        // WM_CHAR.
        if (key == -1 || (HIBYTE(key) & ~1) != 0) {
            PostMessageW(target, WM_CHAR, character, 1);
        } else {
            BYTE state[256];
            GetKeyboardState(state);
            state[VK_SHIFT] = shifted ? kKeyDown : 0;
            // Posted keys do not change the key state that translation reads, so Shift is set
            // before each Pump.
            SetKeyboardState(state);
            PostKey(target, LOBYTE(key));
        }
        Pump();
    }
    // Releases Shift, or later keys would arrive shifted.
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

void WindowTest::Retype(const std::string& name, const std::string& text) {
    SendMessageW(Control(name), EM_SETSEL, 0, -1);
    PressKey(name, VK_DELETE);
    Type(name, text);
}

void WindowTest::Click(const std::string& name) {
    PostMessageW(Control(name), BM_CLICK, 0, 0);
    Pump();
}

void WindowTest::CloseWindow() {
    PostMessageW(FWindow->Handle(), WM_CLOSE, 0, 0);
    Pump();
}

}  // namespace quillmark::test
