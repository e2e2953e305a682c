// The main window's behaviour without a toolkit, through a recording view: creation, the
// enabling rule, showing and closing with the settings file, the procedures and boxes.
#include "FormModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "BoxTexts.h"
#include "Common.h"
#include "FakeInstallation.h"
#include "FormPaths.h"
#include "HomebrewMenu.h"
#include "Platform.h"
#include "PrivateCopy.h"
#include "ProgrammerTestPlatform.h"
#include "QuillmarkVersion.h"
#include "RecordingView.h"
#include "TestSupport.h"
#include "VendorLibraryLocation.h"

namespace quillmark {
namespace {

using enum TextField;
using test::RecordingView;
using ::testing::ElementsAre;

std::string TextOf(const test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
test::Bytes BytesOf(const std::string& text) { return test::Bytes(text.begin(), text.end()); }

// With these two sizes a centred window lands at (1920-558)/2 = 681 and (1040-371)/2 = 334, the
// half pixel being dropped. The placements expected below rest on these numbers.
constexpr WindowSize kCreated{558, 371};
constexpr WindowRect kWorkArea{0, 0, 1920, 1040};

class FormModelTest : public ::testing::Test {
protected:
    FormModel& Model() {
        if (!FModel) {
            FModel = std::make_unique<FormModel>(FView, FFolder.File("quillmark"));
            FView.model = FModel.get();
        }
        return *FModel;
    }
    FormModel::Shown Show(WindowSize current = kCreated) { return Model().FormShow(current, kCreated, kWorkArea); }
    std::string SettingsFile() const { return FFolder.File("quillmark.ini"); }
    void WriteSettings(const std::string& lines) {
        test::WriteBytes(SettingsFile(), BytesOf("[Settings]\r\n" + lines));
    }
    std::string Saved() const { return TextOf(test::ReadBytes(SettingsFile())); }
    // The value of the key in the saved file, or "<missing>".
    std::string Setting(const std::string& key) const {
        const std::string text = Saved();
        const std::size_t start = text.find("\r\n" + key + "=");
        if (start == std::string::npos) return "<missing>";
        const std::size_t value = start + key.size() + 3;
        return text.substr(value, text.find("\r\n", value) - value);
    }

    test::TempFolder FFolder;
    RecordingView FView;

private:
    // Declared after the folder and the view, so it is destroyed before them and the view it was
    // given outlives it.
    std::unique_ptr<FormModel> FModel;
};

TEST_F(FormModelTest, CreatedFormHasEmptyFieldsTheFirstResetModeAndBothActionsDisabled) {
    Model();
    for (const TextField field : AllTextFields()) EXPECT_EQ(FView.Shown(field), "") << SettingsKey(field);
    EXPECT_EQ(FView.resetMode, 0);
    EXPECT_FALSE(FView.buttons.patch.enabled);
    EXPECT_FALSE(FView.buttons.upload.enabled);
}

class EnablingRuleTest : public FormModelTest {
protected:
    void SetUp() override {
        std::filesystem::create_directory(test::PathFromUtf8(FFolder.File("folder")));
        test::WriteBytes(FFolder.File("input.bin"), BytesOf("stock"));
        test::WriteBytes(FFolder.File("output.bin"), BytesOf("patched"));
        // A vendor installation as the installer lays it out, with the library's name only.
        const std::string library = VendorLibraryPath(FFolder.File("CubeProg"));
        std::filesystem::create_directories(test::PathFromUtf8(library).parent_path());
        test::WriteBytes(library, {});
        // No openocd on PATH unless a test puts it there.
        SetPath(FFolder.File("folder"));
        Show();
    }
    void SetPath(const std::string& path) { test::SetEnvironment("PATH", path); }
    void TearDown() override { SetPath(FSavedPath); }
    const std::string FSavedPath = std::getenv("PATH");
    void Set(TextField field, const std::string& text) { FView.UserSets(field, text); }
    bool PatchEnabled() const { return FView.buttons.patch.enabled; }
    bool UploadEnabled() const { return FView.buttons.upload.enabled; }
};

TEST_F(EnablingRuleTest, PatchNeedsAnExistingInputFileAndAnyOutputText) {
    Set(FileInput, FFolder.File("input.bin"));
    Set(FileOutput, "");
    EXPECT_FALSE(PatchEnabled());
    Set(FileOutput, "o");
    EXPECT_TRUE(PatchEnabled()) << "the output file need not exist";
    std::vector<std::string> noInputFile = {FFolder.File("folder"), FFolder.File("missing.bin")};
#ifndef _WIN32
    // Texts are taken as they stand; Windows itself drops blanks at the end of a name.
    noInputFile.push_back(FFolder.File("input.bin "));
#endif
    for (const std::string& input : noInputFile) {
        Set(FileInput, input);
        EXPECT_FALSE(PatchEnabled()) << input;
    }
}

TEST_F(EnablingRuleTest, UploadNeedsAnExistingOutputFileAndTheVendorLibrary) {
    Set(FileInput, "");
    Set(FileOutput, FFolder.File("output.bin"));
    for (const std::string& installation :
         {FFolder.File("CubeProg"), WithTrailingDelimiter(FFolder.File("CubeProg"))}) {
        Set(CubeProgPath, installation);
        EXPECT_TRUE(UploadEnabled()) << installation;
        EXPECT_EQ(FView.buttons.upload.Tooltip(), "");
    }
    EXPECT_FALSE(PatchEnabled());
    Set(CubeProgPath, FFolder.File("folder"));
    EXPECT_FALSE(UploadEnabled());
    Set(CubeProgPath, FFolder.File("CubeProg"));
    Set(FileOutput, FFolder.File("folder"));
    EXPECT_FALSE(UploadEnabled());
}

TEST_F(EnablingRuleTest, DisabledButtonsSayWhatIsMissingOneReasonALine) {
    Set(FileInput, FFolder.File("missing.bin"));
    Set(FileOutput, "");
    Set(CubeProgPath, FFolder.File("folder"));
    EXPECT_EQ(FView.buttons.patch.Tooltip(), "The input file does not exist\nNo output file is chosen");
    EXPECT_EQ(FView.buttons.upload.Tooltip(),
              "The output file does not exist\nNo programmer library in " + FFolder.File("folder"));
    Set(CubeProgPath, "");
    EXPECT_EQ(FView.buttons.upload.Tooltip(), "The output file does not exist\nNo STM32CubeProg Path is chosen");
}

// Without the vendor library but with openocd on PATH, the disabled Upload button points
// to the command-line tool's OpenOCD way; with the library it has nothing to say.
TEST_F(EnablingRuleTest, WithoutTheLibraryButWithOpenOcdTheTooltipNamesTheCommand) {
    SetPath(DirectoryPart(test::OpenOcdDouble()));
    Set(FileOutput, FFolder.File("output.bin"));
    const std::string hint = "OpenOCD is installed: quillmark-cli upload --programmer openocd can upload the same file";
    Set(CubeProgPath, FFolder.File("folder"));
    EXPECT_EQ(FView.buttons.upload.Tooltip(), "No programmer library in " + FFolder.File("folder") + "\n" + hint);
    Set(CubeProgPath, "");
    EXPECT_EQ(FView.buttons.upload.Tooltip(), "No STM32CubeProg Path is chosen\n" + hint);
    Set(CubeProgPath, FFolder.File("CubeProg"));
    EXPECT_TRUE(UploadEnabled());
    Set(FileOutput, FFolder.File("missing.bin"));
    EXPECT_EQ(FView.buttons.upload.Tooltip(), "The output file does not exist");
}

TEST_F(EnablingRuleTest, BusyStateIsShownAndRecomputesTheButtons) {
    Set(FileInput, FFolder.File("input.bin"));
    Set(FileOutput, FFolder.File("output.bin"));
    Model().SetBusy(true);
    EXPECT_TRUE(FView.busy);
    std::filesystem::remove(test::PathFromUtf8(FFolder.File("input.bin")));
    Model().SetBusy(false);
    EXPECT_FALSE(FView.busy);
    EXPECT_FALSE(PatchEnabled());
}

TEST_F(FormModelTest, FirstStartShowsTheDefaultsAndCloseWritesAll22Keys) {
    const FormModel::Shown shown = Show();
    const std::string defaults[] = {"",         "",      DefaultCubeProgPath(),
                                    "90100000", "15 MB", "08100000",
                                    "256 KB",   "",      "",
                                    "",         "",      "08020000",
                                    "RETRO-GO", "",      "",
                                    "",         "",      "",
                                    ""};
    std::string expected = "[Settings]\r\n";
    for (const TextField field : AllTextFields()) {
        const std::string& value = defaults[static_cast<std::size_t>(field)];
        EXPECT_EQ(FView.Shown(field), value) << SettingsKey(field);
        expected += std::string(SettingsKey(field)) + "=" + value + "\r\n";
    }
    EXPECT_EQ(FView.resetMode, 0);
    EXPECT_EQ(shown.placement, (WindowRect{681, 334, 558, 371}));
    EXPECT_FALSE(shown.focusPatch);

    ASSERT_TRUE(Model().FormClose(kCreated));
    EXPECT_EQ(Saved(), expected + "ResetMode=0\r\nFormWidth=558\r\nFormHeight=371\r\n\r\n");
    EXPECT_TRUE(FView.boxes.empty());
}

TEST_F(FormModelTest, EveryValueSurvivesARestartAndAReadyPatchTakesTheFocus) {
    Show();
    test::WriteBytes(FFolder.File("stock.bin"), BytesOf("x"));
    for (const TextField field : AllTextFields()) FView.UserSets(field, std::string("v-") + SettingsKey(field));
    FView.UserSets(FileInput, FFolder.File("stock.bin"));
    FView.UserSets(FileSystemAddr1, "");
    Model().ResetModeChanged(1);
    ASSERT_TRUE(Model().FormClose({700, 500}));
    FormModel model(FView, FFolder.File("quillmark"));
    FView.model = &model;
    const FormModel::Shown shown = model.FormShow(kCreated, kCreated, kWorkArea);
    for (const TextField field : AllTextFields()) {
        const std::string expected = field == FileInput         ? FFolder.File("stock.bin")
                                     : field == FileSystemAddr1 ? ""
                                                                : std::string("v-") + SettingsKey(field);
        EXPECT_EQ(FView.Shown(field), expected) << SettingsKey(field);
    }
    EXPECT_EQ(FView.resetMode, 1);
    EXPECT_EQ(shown.placement, (WindowRect{610, 270, 700, 500}));
    EXPECT_TRUE(shown.focusPatch);
}

// The size from the file stays within the work area and never below the size at
// creation; the window is centred on the work area.
TEST_F(FormModelTest, WindowSizeFromTheFileIsKeptWithinTheWorkArea) {
    const struct {
        const char* lines;
        WindowRect placement;
        const char* savedWidth;
    } cases[] = {
        {"FormWidth=100\r\nFormHeight=$1F4\r\n", {681, 270, 558, 500}, "558"},
        {"FormWidth=1200\r\nFormHeight=x\r\n", {360, 334, 1200, 371}, "1200"},
        {"FormWidth=2147483647\r\nFormHeight=2147483647\r\n", {0, 0, 1920, 1040}, "1920"},
        {"FormWidth=-2147483648\r\nFormHeight=-5\r\n", {681, 334, 558, 371}, "558"},
    };
    for (const auto& entry : cases) {
        WriteSettings(entry.lines);
        const WindowRect placed =
            FormModel(FView, FFolder.File("quillmark")).FormShow(kCreated, kCreated, kWorkArea).placement;
        EXPECT_EQ(placed, entry.placement) << entry.lines;
        FormModel model(FView, FFolder.File("quillmark"));
        ASSERT_TRUE(model.FormClose({placed.width, placed.height}));
        EXPECT_EQ(Setting("FormWidth"), entry.savedWidth) << entry.lines;
    }
    // A work area away from the origin, smaller than the window's minimum.
    EXPECT_EQ(PlaceWindow({2000, 300}, kCreated, {100, 50, 500, 800}), (WindowRect{100, 264, 558, 371}));
}

TEST_F(FormModelTest, ResetModeOfTheFileSelectsItsEntryOrNone) {
    const struct {
        const char* value;
        int index;
        const char* savedAs;
    } cases[] = {{"2", 2, "2"}, {"0x2", 2, "2"}, {"abc", 0, "0"}, {"7", -1, "-1"}, {"-1", -1, "-1"}, {"", 0, "0"}};
    for (const auto& entry : cases) {
        WriteSettings(std::string("ResetMode=") + entry.value + "\r\n");
        FormModel model(FView, FFolder.File("quillmark"));
        model.FormShow(kCreated, kCreated, kWorkArea);
        EXPECT_EQ(FView.resetMode, entry.index) << entry.value;
        ASSERT_TRUE(model.FormClose(kCreated));
        EXPECT_EQ(Setting("ResetMode"), entry.savedAs) << entry.value;
    }
}

TEST_F(FormModelTest, EmptyValueIsKeptWhileAMissingKeyGetsItsDefault) {
    WriteSettings("FileSystemAddr1=\r\n  FirmwareName1  =  MY FW  \r\nFirmwareName2=" + std::string(40, 'N') + "\r\n");
    Show();
    EXPECT_EQ(FView.Shown(FileSystemAddr1), "");
    EXPECT_EQ(FView.Shown(FileSystemSize1), "15 MB");
    EXPECT_EQ(FView.Shown(FirmwareName1), "MY FW");
    EXPECT_EQ(FView.Shown(FirmwareName2), std::string(40, 'N')) << "shown in full beyond the typing limit";
}

// An edit control shows at most 32,767 characters; what it cannot show is kept unless
// the user edits the field.
TEST_F(FormModelTest, ValuesLongerThanTheFieldShowsAreKeptUnlessEdited) {
    const std::string longPath = "/" + std::string(40000, 'p');
    WriteSettings("FileInput=" + longPath + "\r\nFileOutput=" + longPath + "\r\n");
    FView.fieldCapacity = 32767;
    Show();
    EXPECT_EQ(FView.Shown(FileInput).size(), 32767u);
    EXPECT_EQ(Model().Text(FileInput), longPath);
    FView.UserSets(FileOutput, FView.Shown(FileOutput).substr(0, 32766));
    ASSERT_TRUE(Model().FormClose(kCreated));
    EXPECT_EQ(Setting("FileInput"), longPath);
    EXPECT_EQ(Setting("FileOutput"), longPath.substr(0, 32766));
}

TEST_F(FormModelTest, SaveKeepsForeignSectionsAndKeysAndDropsComments) {
    test::WriteBytes(SettingsFile(), BytesOf("; written by hand\r\n[Window]\r\nTheme=dark\r\n[settings]\r\n"
                                             "Foreign=kept\r\nfileinput=old\r\n; old comment\r\n"));
    Show();
    FView.UserSets(FileInput, "new");
    ASSERT_TRUE(Model().FormClose(kCreated));
    const std::string text = Saved();
    EXPECT_TRUE(
        text.starts_with("[Window]\r\nTheme=dark\r\n\r\n[settings]\r\nForeign=kept\r\nFileInput=new\r\n"
                         "FileOutput=\r\n"))
        << text;
    EXPECT_EQ(text.find(';'), std::string::npos);
    EXPECT_TRUE(text.ends_with("FormHeight=371\r\n\r\n"));
}

TEST_F(FormModelTest, UnreadableFileIsReportedTheFieldsStayEmptyAndCloseFails) {
    std::filesystem::create_directory(test::PathFromUtf8(SettingsFile()));
    const FormModel::Shown shown = Show({600, 400});
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "error");
    EXPECT_NE(FView.boxes[0].text.find("\"" + SettingsFile() + "\""), std::string::npos) << FView.boxes[0].text;
    EXPECT_EQ(FView.Shown(FirmwareName1), "");
    EXPECT_EQ(FView.Shown(CubeProgPath), "");
    EXPECT_EQ(shown.placement, (WindowRect{660, 320, 600, 400})) << "still centred";
    EXPECT_FALSE(shown.focusPatch);

    EXPECT_FALSE(Model().FormClose(kCreated)) << "the save reads the file first and fails the same way";
    EXPECT_EQ(FView.boxes.size(), 2u);
}

TEST_F(FormModelTest, ASecondCloseAfterAFailedSaveClosesWithoutSaving) {
    // A folder where the settings file goes: it can be neither read nor written as a file.
    Show();
    std::filesystem::create_directory(test::PathFromUtf8(SettingsFile()));
    EXPECT_FALSE(Model().FormClose(kCreated));
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "error");
    EXPECT_TRUE(FView.boxes[0].text.ends_with(".\n\nClose the window again to close it without saving the settings."))
        << FView.boxes[0].text;
    EXPECT_TRUE(Model().FormClose(kCreated));
    EXPECT_EQ(FView.boxes.size(), 1u) << "nothing more to tell";
}

#ifndef _WIN32
// Without an absolute home folder (HOME empty, a user the system's user list lacks) there is
// no configuration folder: nothing is kept, not even under the current folder, and the
// window says so once.
TEST_F(FormModelTest, NoHomeFolderKeepsNoSettingsAndSaysSoOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a passwd entry";
    using std::filesystem::perms;
    std::filesystem::permissions(FFolder.Path(), perms::all);
    const std::string program = FFolder.File("program");
    std::filesystem::create_directory(program);
    std::filesystem::permissions(program,
                                 perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user id without a passwd entry, and no home in the environment.
        if (setgroups(0, nullptr) != 0 || setgid(54321) != 0 || setuid(54321) != 0 ||
            chdir(FFolder.Path().c_str()) != 0)
            _exit(3);
        setenv("HOME", "", 1);
        unsetenv("XDG_CONFIG_HOME");
        RecordingView childView;
        FormModel model(childView, program + "/quillmark");
        childView.model = &model;
        model.FormShow(kCreated, kCreated, kWorkArea);
        const bool told = childView.boxes.size() == 1 && childView.boxes[0].kind == "information" &&
                          childView.boxes[0].text == NoSettingsKeptText();
        const bool closed = model.FormClose(kCreated) && childView.boxes.size() == 1;
        _exit(told && closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1: not told once or not closed, 3: no such user";
    EXPECT_EQ(FFolder.Entries(), std::vector<std::string>{"program"}) << "nothing kept under the current folder";
    EXPECT_TRUE(std::filesystem::is_empty(program));
}
#endif

class ProcedureTest : public FormModelTest {
protected:
    void SetUp() override {
        Show();
        test::WriteBytes(FFolder.File("stock.bin"), test::StockImage());
        FView.UserSets(FileInput, FFolder.File("stock.bin"));
        FView.UserSets(FileOutput, FOutput);
        FView.events.clear();
    }
    std::string FOutput = FFolder.File("patched.bin");
    test::Bytes FPayload = test::FakePayload(8732);
};

TEST_F(ProcedureTest, PatchEndsInDoneAfterTheBusyStateAndEnablesUpload) {
    const test::FakeInstallation installation;
    FView.UserSets(CubeProgPath, installation.Folder());
    ASSERT_FALSE(FView.buttons.upload.enabled);
    Model().ButtonPatchClick(FPayload);
    EXPECT_THAT(FView.events, ElementsAre("busy:1", "busy:0"));
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "information");
    EXPECT_EQ(FView.boxes[0].text.rfind("DONE\nFile system 1 (90100000-90FFFFFF) lies past the first 1 MB", 0), 0u)
        << FView.boxes[0].text;
    EXPECT_FALSE(FView.boxes[0].busy);
    EXPECT_EQ(test::ReadBytes(FOutput).size(), test::StockImage().size());
    EXPECT_TRUE(FView.buttons.upload.enabled) << "the new output file is there";
}

TEST_F(ProcedureTest, PatchFailureEndsInTheErrorReportWithItsFullStop) {
    FView.UserSets(FirmwareAddr1, "0801G000");
    Model().ButtonPatchClick(FPayload);
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "error");
    EXPECT_EQ(FView.boxes[0].text, "\"0801G000\" is not a valid firmware address.");
    EXPECT_FALSE(FView.boxes[0].busy);
    EXPECT_FALSE(std::filesystem::exists(test::PathFromUtf8(FOutput)));
}

TEST_F(ProcedureTest, UploadRunsOffTheWindowThreadAndReportsBackInIt) {
    test::FakeInstallation installation;
    installation.HoldImage(test::StockImage());
    test::WritePatchedImage(FOutput);
    FView.UserSets(CubeProgPath, installation.Folder());
    Model().ResetModeChanged(2);
    ASSERT_TRUE(FView.buttons.upload.enabled);
    Model().ButtonUploadClick(HomebrewMenuPayload());
    // The bar goes through the 16 sectors with the library's report, then only shows that the
    // verify runs.
    EXPECT_THAT(FView.events, ElementsAre("busy:1", "progress:0/1600", "progress:0/1600", "progress:800/1600",
                                          "progress:1600/1600", "progress:0/0", "busy:0"));
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_THAT(FView.boxes[0].text, ::testing::StartsWith("DONE\n\nWhat the device held "));
    EXPECT_FALSE(FView.boxes[0].busy);
    EXPECT_TRUE(FView.onlyWindowThread);
    EXPECT_THAT(installation.Calls(), ::testing::Contains(::testing::HasSubstr(" resetMode=2 ")));

    installation.Set("probes", "0");
    Model().ButtonUploadClick(HomebrewMenuPayload());
    ASSERT_EQ(FView.boxes.size(), 2u);
    EXPECT_EQ(FView.boxes[1].kind, "error");
    EXPECT_EQ(FView.boxes[1].text.rfind("ST-LINK adapter not found.\nAdvice: check the probe's USB cable", 0), 0u)
        << "the message as ever, its advice on the line under it";
    EXPECT_FALSE(FView.boxes[1].busy);
    EXPECT_TRUE(FView.onlyWindowThread);
}

// Upload checks the file as the upload command does: a patched image goes at once, any
// other whole image only when the user answers "Yes" to the question that names what it
// looks like (the stock dump is the way back), and a file of another length never. The
// library writes a private copy of the bytes that were checked.
TEST_F(ProcedureTest, UploadAsksBeforeWritingAnythingButAPatchedImage) {
    test::FakeInstallation installation;
    installation.HoldImage(test::StockImage());
    FView.UserSets(CubeProgPath, installation.Folder());
    const auto upload = [&](const test::Bytes& bytes, std::optional<bool> answer) {
        test::WriteBytes(FOutput, bytes);
        FView.boxes.clear();
        FView.events.clear();
        installation.ClearCalls();
        if (answer) FView.answers.push_back(*answer);
        Model().ButtonUploadClick(HomebrewMenuPayload());
    };
    const auto written = [&] {
        for (const std::string& call : installation.Calls())
            if (call.rfind("downloadFile filePath=\"", 0) == 0) return call.substr(22, call.find('"', 22) - 22);
        return std::string();
    };
    test::WritePatchedImage(FOutput);
    const test::Bytes patched = test::ReadBytes(FOutput);
    const std::string question = "\"" + FOutput +
                                 "\" looks like the known stock image, not a patched image.\n\n"
                                 "Upload it all the same?";

    upload(test::StockImage(), false);
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "question");
    EXPECT_EQ(FView.boxes[0].text, question);
    EXPECT_FALSE(FView.boxes[0].busy);
    EXPECT_THAT(FView.events, ::testing::IsEmpty()) << "No: nothing happens";
    EXPECT_THAT(installation.Calls(), ::testing::IsEmpty());

    upload(test::StockImage(), true);
    ASSERT_EQ(FView.boxes.size(), 2u);
    EXPECT_EQ(FView.boxes[0].text, question);
    EXPECT_THAT(FView.boxes[1].text, ::testing::StartsWith("DONE\n\nWhat the device held "));
    EXPECT_NE(written(), FOutput);
    EXPECT_TRUE(IsPlainAscii(written())) << written();
    EXPECT_THAT(installation.Calls(), ::testing::Contains(::testing::HasSubstr(" fileSize=131072")));
    EXPECT_FALSE(std::filesystem::exists(test::PathFromUtf8(written()))) << "the copy is gone";

    test::Bytes damaged = patched;
    damaged[0x1A100] ^= 1;
    upload(damaged, false);
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].text, "\"" + FOutput +
                                       "\" looks like a damaged patched image or one of another version (its "
                                       "homebrew menu differs from this version's at 0801A100), not a patched image.\n"
                                       "Advice: patch the stock dump again and use the whole output file.\n\n"
                                       "Upload it all the same?");

    upload(test::Bytes(patched.begin(), patched.begin() + 0x1A084), true);
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "error");
    EXPECT_EQ(
        FView.boxes[0].text.rfind("Not uploaded: \"" + FOutput +
                                      "\" is 106628 bytes, and only an image of "
                                      "exactly 131072 bytes is written (08000000 - 0801FFFF)\nThis file looks like a "
                                      "cut patched image",
                                  0),
        0u)
        << FView.boxes[0].text;
    EXPECT_THAT(installation.Calls(), ::testing::IsEmpty());
    EXPECT_EQ(FView.answers.size(), 1u) << "no question for a file of another length";
    FView.answers.clear();

    upload(patched, std::nullopt);
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_THAT(FView.boxes[0].text, ::testing::StartsWith("DONE\n\nWhat the device held "))
        << "no question for a patched image";
}

// The library changes the current folder and crashes half-way through the write: that ends
// the upload with the error report, and the window goes on with what was typed and the
// current folder it had.
TEST_F(ProcedureTest, LibraryCrashEndsInTheErrorReportAndTheWindowGoesOn) {
    test::FakeInstallation installation;
    installation.HoldImage(test::StockImage());
    installation.Set("chdir", installation.LibraryFolder());
    installation.Set("crash", "downloadFile");
    test::WritePatchedImage(FOutput);
    FView.UserSets(CubeProgPath, installation.Folder());
    FView.UserSets(FirmwareName1, "MY FW");
    const std::string before = platform::GetWorkingDirectory();
    Model().ButtonUploadClick(HomebrewMenuPayload());
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "error");
    EXPECT_EQ(FView.boxes[0].text,
              "the programmer library crashed during the write; the device may hold a partial image.\n"
              "Advice: keep the device powered and the probe connected and upload again; if the library crashes "
              "again, install STM32CubeProgrammer again\n"
              "Reset skipped: the programmer library had crashed.");
    EXPECT_FALSE(FView.boxes[0].busy);
    EXPECT_EQ(platform::GetWorkingDirectory(), before);
    EXPECT_EQ(Model().Text(FirmwareName1), "MY FW");
    EXPECT_EQ(Model().Text(CubeProgPath), installation.Folder());

    installation.Set("crash", "none");
    Model().ButtonUploadClick(HomebrewMenuPayload());
    ASSERT_EQ(FView.boxes.size(), 2u);
    EXPECT_THAT(FView.boxes[1].text, ::testing::StartsWith("DONE\n\nWhat the device held ")) << "the next upload works";
}

TEST(BoxTexts, ErrorReportAppendsAFullStopAfterCharactersBeyondIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"wrong firmware", "wrong firmware."},
        {"Reset failed (-5)", "Reset failed (-5)"},
        {"\"1G\" is not a valid file system size", "\"1G\" is not a valid file system size."},
        {"ends in a stop.", "ends in a stop."},
        {"ends in a slash/", "ends in a slash/."},
        {"ends in a dash -", "ends in a dash -"},
        {"ends in \u00E9", "ends in \u00E9."},
        {"", ""},
        // The first line of a message with lines under it follows the same rule.
        {"wrong firmware\nThis file looks like text: give a dump",
         "wrong firmware.\nThis file looks like text: give a dump."},
        {"DownloadFile failed (7)\nAdvice: upload again", "DownloadFile failed (7)\nAdvice: upload again."},
    };
    for (const auto& entry : cases) EXPECT_EQ(ErrorReportText(entry.message), entry.shown);
}

TEST_F(FormModelTest, AboutShowsCaptionVersionAndCopyrightInAnInformationBox) {
    Model().ButtonAboutClick();
    ASSERT_EQ(FView.boxes.size(), 1u);
    EXPECT_EQ(FView.boxes[0].kind, "information");
    EXPECT_TRUE(
        FView.boxes[0].text.starts_with("Game & Watch - Quillmark\n\nVersion " QUILLMARK_VERSION_TEXT "\n\nCopyright "))
        << FView.boxes[0].text;
}

}  // namespace
}  // namespace quillmark
