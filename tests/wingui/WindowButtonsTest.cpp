// "Patch" and "Upload" enable by the form's rule as the user types, and a disabled one
// says in its hint what is missing; the browse buttons' dialogs.
#include "FakeInstallation.h"
#include "Unicode.h"
#include "WindowTest.h"

namespace quillmark::test {
namespace {

// Every test starts with a window that is created but not shown, and with an input file that
// exists on disk.
class WindowButtonsTest : public WindowTest {
protected:
    void SetUp() override {
        CreatedWindow();
        WriteBytes(FInput, Bytes(16, 0));
    }
    // This only forms the path, from a base class member that is already constructed; the file
    // itself appears in SetUp.
    std::string FInput = FFolder.File("stock.bin");
};

TEST_F(WindowButtonsTest, EnablingRuleFollowsTypingAndHintsListWhatIsMissing) {
    EXPECT_FALSE(IsEnabled("ButtonPatch"));
    EXPECT_FALSE(IsEnabled("ButtonUpload"));
    // A hint joins the missing items with line breaks, input before output, and is empty once the
    // button is enabled.
    EXPECT_EQ(FWindow->HintOf("ButtonPatch"), "The input file does not exist\nNo output file is chosen");
    EXPECT_EQ(FWindow->HintOf("ButtonUpload"), "The output file does not exist\nNo STM32CubeProg Path is chosen");

    Type("EditFileInput", FInput);
    EXPECT_FALSE(IsEnabled("ButtonPatch"));
    EXPECT_EQ(FWindow->HintOf("ButtonPatch"), "No output file is chosen");
    Type("EditFileOutput", "o");
    EXPECT_TRUE(IsEnabled("ButtonPatch")) << "the output file need not exist";
    EXPECT_EQ(FWindow->HintOf("ButtonPatch"), "");

    // A folder is no input file.
    Retype("EditFileInput", FFolder.Path());
    // The path does exist, so a rule that tested for mere existence would leave the button enabled
    // here.
    EXPECT_FALSE(IsEnabled("ButtonPatch"));

    FakeInstallation installation;
    // Upload, unlike Patch, needs the output file to exist, so the field now names the file that
    // SetUp wrote.
    Retype("EditFileOutput", FInput);
    Type("EditCubeProgPath", installation.Folder());
    EXPECT_TRUE(IsEnabled("ButtonUpload")) << "the folder without its trailing delimiter";
    // Typing left the cursor at the end, so Backspace cuts the folder's last character and the
    // path names no installation. The expected hint drops one byte, which matches one character
    // only while the folder name ends in ASCII.
    PressKey("EditCubeProgPath", VK_BACK);
    EXPECT_FALSE(IsEnabled("ButtonUpload"));
    EXPECT_EQ(FWindow->HintOf("ButtonUpload"),
              "No programmer library in " + installation.Folder().substr(0, installation.Folder().size() - 1));
}

TEST_F(WindowButtonsTest, FileDialogsListEveryFileAndPutTheChoiceIntoTheField) {
    SetWindowTextW(Control("EditFileInput"), L"start.bin");
    // The answers are used in order: a path for the first dialog, then a cancel for the second.
    FModals.answers = {FInput, std::nullopt};
    Click("ButtonBrowseFileInput");
    EXPECT_EQ(TextOf("EditFileInput"), FInput);
    Click("ButtonBrowseFileOutput");
    EXPECT_EQ(TextOf("EditFileOutput"), "") << "cancelled";

    ASSERT_EQ(FModals.fileDialogs.size(), 2u);
    const RecordedFileDialog& open = FModals.fileDialogs[0];
    EXPECT_EQ(open.kind, wingui::FileDialogKind::Open);
    EXPECT_EQ(open.filter, L"Game & Watch Firmware (*.bin)|*.*|All Files (*.*)|*.*");
    EXPECT_EQ(open.initialName, "start.bin");
    EXPECT_EQ(open.defaultExtension, L"bin");
    // The mask limits the check to these three flags, so the dialog may set others.
    EXPECT_EQ(open.flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING),
              DWORD{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING});
    const RecordedFileDialog& save = FModals.fileDialogs[1];
    EXPECT_EQ(save.kind, wingui::FileDialogKind::Save);
    EXPECT_NE(save.flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(save.flags & OFN_FILEMUSTEXIST, 0u);
}

TEST_F(WindowButtonsTest, FolderPickerStartsAtAnExistingFolderAndAddsOneDelimiter) {
    struct Case {
        std::string fieldText;
        std::string startFolder;
        std::string chosen;
        std::string shown;
    };
    // The first row gains a delimiter, while "C:\" already ends in one and stays as it is. A
    // folder that does not exist gives an empty start folder.
    const Case cases[] = {
        {FFolder.Path(), FFolder.Path(), "C:\\Tools\\Cube", "C:\\Tools\\Cube\\"},
        {"Q:\\no such folder", "", "C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        SetWindowTextW(Control("EditCubeProgPath"), WideFromUtf8(c.fieldText).c_str());
        FModals.answers = {c.chosen};
        Click("ButtonBrowseCubeProgPath");
        // Calling back() on an empty vector is undefined, so the test must stop here if no picker
        // was recorded.
        ASSERT_FALSE(FModals.folderPickers.empty());
        EXPECT_EQ(FModals.folderPickers.back().startFolder, c.startFolder);
        EXPECT_FALSE(FModals.folderPickers.back().hasTitle);
        EXPECT_EQ(
            FModals.folderPickers.back().flags & (BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE),
            UINT{BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE});
        EXPECT_EQ(TextOf("EditCubeProgPath"), c.shown);
    }
}

}  // namespace
}  // namespace quillmark::test
