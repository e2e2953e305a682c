// What typing, composing and pasting do to the fields, through the edit controls' own
// messages, and the keys of the window: Tab, Enter on a focused button.
#include "QuillmarkVersion.h"
#include "WindowTest.h"
#include "Wnd.h"

namespace quillmark::test {
namespace {

class WindowEditingTest : public WindowTest {
protected:
    void SetUp() override { ShownWindow(); }
    void PutCursorAtEnd(const std::string& name) { SendMessageW(Control(name), EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF); }
    void Paste(const std::string& name, const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(FWindow->Handle()));
        EmptyClipboard();
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        wcscpy(static_cast<wchar_t*>(GlobalLock(data)), text.c_str());
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
        CloseClipboard();
        // Ctrl+V, as the field receives it from the keyboard.
        PostMessageW(Control(name), WM_CHAR, 0x16, 1);
        Pump();
    }
};

TEST_F(WindowEditingTest, AddressFieldTakesTypedHexDigitsOnly) {
    Retype("EditFileSystemAddr3", "g x1A Ж-fe9");
    EXPECT_EQ(TextOf("EditFileSystemAddr3"), "1Afe9");
    // A character from an input method or dead keys comes as a character message alone.
    PostMessageW(Control("EditFirmwareAddr2"), WM_IME_CHAR, L'\u00E9', 1);
    PostMessageW(Control("EditFirmwareAddr2"), WM_CHAR, L'b', 1);
    Pump();
    EXPECT_EQ(TextOf("EditFirmwareAddr2"), "b");
    // The size and name fields take any character.
    Retype("EditFileSystemSize3", "1 MB");
    EXPECT_EQ(TextOf("EditFileSystemSize3"), "1 MB");
}

TEST_F(WindowEditingTest, DeleteAndBackSpaceEditAnAddressField) {
    Retype("EditFileSystemAddr1", "90100000");
    PressKey("EditFileSystemAddr1", VK_HOME);
    PressKey("EditFileSystemAddr1", VK_DELETE);
    EXPECT_EQ(TextOf("EditFileSystemAddr1"), "0100000");
    PutCursorAtEnd("EditFileSystemAddr1");
    PressKey("EditFileSystemAddr1", VK_BACK);
    PressKey("EditFileSystemAddr1", VK_BACK);
    EXPECT_EQ(TextOf("EditFileSystemAddr1"), "01000");
    PressKey("EditFileSystemAddr1", VK_LEFT);
    Type("EditFileSystemAddr1", "A");
    EXPECT_EQ(TextOf("EditFileSystemAddr1"), "0100A0");
    EXPECT_EQ(FWindow->Model().Text(TextField::FileSystemAddr1), "0100A0") << "the model follows the field";
}

TEST_F(WindowEditingTest, TypingLimitsAndPasting) {
    struct Case {
        const char* field;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"EditFileSystemSize2", "123456789", "12345678"},
        {"EditFirmwareAddr1", "0123456789", "01234567"},
        {"EditFirmwareName1", std::string(35, 'N'), std::string(32, 'N')},
        {"EditFileInput", std::string(40, 'p'), std::string(40, 'p')},
    };
    for (const Case& c : cases) {
        Retype(c.field, c.typed);
        EXPECT_EQ(TextOf(c.field), c.kept) << c.field;
    }
    // Pasting is not filtered but limited; a text with "0x" goes in as it stands.
    SetWindowTextW(Control("EditFileSystemAddr2"), L"");
    Paste("EditFileSystemAddr2", L"0x90100000");
    EXPECT_EQ(TextOf("EditFileSystemAddr2"), "0x901000");
    // A value longer than the limit, as loaded, stays whole until the user edits it.
    SetWindowTextW(Control("EditFirmwareName3"), std::wstring(40, L'L').c_str());
    PutCursorAtEnd("EditFirmwareName3");
    Type("EditFirmwareName3", "M");
    EXPECT_EQ(TextOf("EditFirmwareName3"), std::string(40, 'L'));
    PressKey("EditFirmwareName3", VK_BACK);
    EXPECT_EQ(TextOf("EditFirmwareName3"), std::string(39, 'L'));
}

TEST_F(WindowEditingTest, EnterOrSpaceOnAFocusedButtonPressesIt) {
    SetFocus(Control("ButtonAbout"));
    PressKey("ButtonAbout", VK_RETURN);
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Information");
    EXPECT_EQ(FModals.boxes[0].text.rfind("Game & Watch - Quillmark", 0), 0u);
    EXPECT_NE(FModals.boxes[0].text.find("Version " QUILLMARK_VERSION_TEXT), std::string::npos);
    EXPECT_EQ(FModals.boxes[0].type, UINT{MB_OK | MB_ICONINFORMATION});

    PressKey("ButtonAbout", VK_SPACE);
    EXPECT_EQ(FModals.boxes.size(), 2u);
    // Enter in a field presses nothing.
    SetFocus(Control("EditFirmwareName1"));
    PressKey("EditFirmwareName1", VK_RETURN);
    EXPECT_EQ(FModals.boxes.size(), 2u);
}

TEST_F(WindowEditingTest, TabMovesTheFocusInTabOrder) {
    SetFocus(Control("ComboBoxResetMode"));
    PressKey("ComboBoxResetMode", VK_TAB);
    EXPECT_EQ(GetFocus(), Control("EditFileSystemAddr1"));
}

}  // namespace
}  // namespace quillmark::test
