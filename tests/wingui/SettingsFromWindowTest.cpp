// The settings file as the window reads it when shown and writes it when closed: beside a
// program whose folder name holds characters beyond ASCII, and in the user's
// configuration folder when the program's folder takes no new file.
#include <fstream>
#include <sstream>

#include "Paths.h"
#include "Unicode.h"
#include "WindowTest.h"

namespace quillmark::test {
namespace {

class SettingsFromWindowTest : public WindowTest {
protected:
    std::string FileText(const std::string& path) {
        std::ifstream file(PathFromUtf8(path), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Shown, typed into, resized and closed as a user would; then shown again.
    void TypeResizeCloseAndReopen() {
        ShownWindow();
        Retype("EditFirmwareName1", "Grüße 日本");
        Retype("EditFileSystemAddr1", "");
        PressKey("ComboBoxResetMode", VK_DOWN);
        RECT outer{};
        GetWindowRect(FWindow->Handle(), &outer);
        SetWindowPos(FWindow->Handle(), nullptr, 0, 0, outer.right - outer.left + 40, outer.bottom - outer.top + 20,
                     SWP_NOMOVE | SWP_NOZORDER);
        CloseWindow();
        ASSERT_FALSE(FWindow->IsOpen());
        FWidth = outer.right - outer.left + 40;
        FHeight = outer.bottom - outer.top + 20;

        ShownWindow();
        EXPECT_EQ(TextOf("EditFirmwareName1"), "Grüße 日本");
        EXPECT_EQ(TextOf("EditFileSystemAddr1"), "") << "an emptied field stays empty";
        EXPECT_EQ(TextOf("EditFileSystemSize1"), "15 MB");
        EXPECT_EQ(SendMessageW(Control("ComboBoxResetMode"), CB_GETCURSEL, 0, 0), 1);
        RECT shown{};
        GetWindowRect(FWindow->Handle(), &shown);
        EXPECT_EQ(shown.right - shown.left, FWidth);
        EXPECT_EQ(shown.bottom - shown.top, FHeight);
    }
    int FWidth = 0;
    int FHeight = 0;
};

TEST_F(SettingsFromWindowTest, WrittenOnCloseBesideTheProgramAndReadOnShow) {
    TypeResizeCloseAndReopen();
    const std::string text = FileText(FProgramFolder + "\\quillmark.ini");
    // A name beyond the system's 8-bit code page makes the file UTF-8 with its mark.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF[Settings]\r\nFileInput=\r\nFileOutput=\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nFirmwareName1=Grüße 日本\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nFileSystemAddr1=\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nResetMode=1\r\nFormWidth=" + std::to_string(FWidth) +
                        "\r\nFormHeight=" + std::to_string(FHeight) + "\r\n\r\n"),
              std::string::npos)
        << text;
}

// Wine lets root write into any folder it may read; /proc takes no new file from anyone.
TEST_F(SettingsFromWindowTest, ProgramFolderThatTakesNoFileSendsThemToTheUserConfigurationFolder) {
    const std::string appData = FFolder.File("Roaming-Ünï");
    std::filesystem::create_directory(PathFromUtf8(appData));
    SetEnvironmentVariableW(L"APPDATA", WideFromUtf8(appData).c_str());
    FProgramFolder = "Z:\\proc";
    FProgramPath = FProgramFolder + "\\quillmark.exe";

    TypeResizeCloseAndReopen();
    EXPECT_NE(FileText(appData + "\\Quillmark\\quillmark.ini").find("FirmwareName1="), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FProgramFolder + "\\quillmark.ini")));
}

TEST_F(SettingsFromWindowTest, HugeSizeFromTheFileIsCutToTheWorkAreaAndTinyOneRaisedToTheMinimum) {
    std::ofstream(PathFromUtf8(FProgramFolder + "\\quillmark.ini"), std::ios::binary)
        << "[Settings]\r\nFormWidth=2147483647\r\nFormHeight=100\r\n";
    CreatedWindow();
    RECT created{};
    GetWindowRect(FWindow->Handle(), &created);
    FWindow->Show();
    Pump();
    RECT shown{}, work{};
    GetWindowRect(FWindow->Handle(), &shown);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(shown.left, work.left);
    EXPECT_EQ(shown.right, work.right);
    EXPECT_EQ(shown.bottom - shown.top, created.bottom - created.top);
}

TEST_F(SettingsFromWindowTest, FailedSaveKeepsTheWindowOpenOnceAndReportsWhy) {
    ShownWindow();
    // A folder in the settings file's place cannot be written as a file.
    std::filesystem::create_directory(PathFromUtf8(FProgramFolder + "\\quillmark.ini"));
    CloseWindow();
    EXPECT_TRUE(FWindow->IsOpen());
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_NE(FModals.boxes[0].text.find("quillmark.ini"), std::string::npos) << FModals.boxes[0].text;
    EXPECT_TRUE(FModals.boxes[0].text.ends_with("\n\nClose the window again to close it without saving the settings."))
        << FModals.boxes[0].text;
    CloseWindow();
    EXPECT_FALSE(FWindow->IsOpen()) << "the second close closes without saving";
    EXPECT_EQ(FModals.boxes.size(), 1u);
}

}  // namespace
}  // namespace quillmark::test
