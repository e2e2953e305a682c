#pragma once
// A fixture that makes the Win32 window in the test's own thread, as a program in a fresh
// folder whose name holds characters beyond ASCII, and drives it through the thread's
// message queue: posted key messages (translated into characters as the program's own
// loop does), BM_CLICK and WM_CLOSE.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FormMain.h"
#include "ScriptedModals.h"
#include "TestSupport.h"

namespace quillmark::test {

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // Makes the window (as FormCreate leaves it) or makes and shows it (settings loaded).
    wingui::TFormMain& CreatedWindow();
    wingui::TFormMain& ShownWindow();

    // Hands every message in the queue to the window, as the program's loop does.
    void Pump();
    HWND Control(const std::string& name);
    std::string TextOf(const std::string& name);
    bool IsEnabled(const std::string& name);
    RECT ClientRectOf(const std::string& name);
    // A key pressed and released on the control.
    void PressKey(const std::string& name, UINT virtualKey);
    // Types the text into the control key by key; a character that no key of the layout
    // gives arrives as an input method delivers it, as a character message.
    void Type(const std::string& name, const std::string& text);
    // Puts the text into the control as the user does: selects all, deletes it, types.
    void Retype(const std::string& name, const std::string& text);
    void Click(const std::string& name);
    void CloseWindow();

    TempFolder FFolder;
    std::string FProgramFolder;
    std::string FProgramPath;
    ScriptedModals FModals;
    std::unique_ptr<wingui::TFormMain> FWindow;
};

}  // namespace quillmark::test
