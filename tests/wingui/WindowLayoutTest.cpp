// The window as the user first meets it: caption, font, controls in place and in tab
// order, the minimum size, centring, anchors on resize, and the executable's resources.
#include "WindowTest.h"

#include <commctrl.h>

#include <array>
#include <vector>

#include "QuillmarkVersion.h"
#include "Wnd.h"

namespace quillmark::test {
namespace {

using WindowLayoutTest = WindowTest;

// The edges are relative to the window's client area, so a width is right minus left:
// EditFileInput is 518 - 119 = 399 pixels wide.
struct Placed {
    const char* name;
    RECT bounds;  // left, top, right, bottom at 96 pixels per inch
};

// The controls that take input, in tab order, with their designed places.
constexpr std::array<Placed, 26> kTabOrder = {{
    {"EditFileInput", {119, 8, 518, 29}},          {"ButtonBrowseFileInput", {524, 8, 550, 29}},
    {"EditFileOutput", {119, 35, 518, 56}},        {"ButtonBrowseFileOutput", {524, 35, 550, 56}},
    {"EditCubeProgPath", {119, 62, 518, 83}},      {"ButtonBrowseCubeProgPath", {524, 62, 550, 83}},
    {"ComboBoxResetMode", {119, 89, 255, 110}},    {"EditFileSystemAddr1", {119, 116, 184, 137}},
    {"EditFileSystemSize1", {190, 116, 255, 137}}, {"EditFileSystemAddr2", {119, 143, 184, 164}},
    {"EditFileSystemSize2", {190, 143, 255, 164}}, {"EditFileSystemAddr3", {119, 170, 184, 191}},
    {"EditFileSystemSize3", {190, 170, 255, 191}}, {"EditFileSystemAddr4", {119, 197, 184, 218}},
    {"EditFileSystemSize4", {190, 197, 255, 218}}, {"EditFirmwareAddr1", {119, 224, 184, 245}},
    {"EditFirmwareName1", {190, 224, 518, 245}},   {"EditFirmwareAddr2", {119, 251, 184, 272}},
    {"EditFirmwareName2", {190, 251, 518, 272}},   {"EditFirmwareAddr3", {119, 278, 184, 299}},
    {"EditFirmwareName3", {190, 278, 518, 299}},   {"EditFirmwareAddr4", {119, 305, 184, 326}},
    {"EditFirmwareName4", {190, 305, 518, 326}},   {"ButtonPatch", {8, 338, 83, 363}},
    {"ButtonUpload", {89, 338, 164, 363}},         {"ButtonAbout", {524, 338, 550, 363}},
}};

// Looks a handle up in reverse, by asking the window for each listed name until the handles match.
// A control outside the list gets a placeholder, so a stray tab stop shows as a readable mismatch.
std::string NameOf(const wingui::TFormMain& window, HWND control) {
    for (const Placed& placed : kTabOrder)
        if (window.FindControl(placed.name) == control) return placed.name;
    return "(another window)";
}

TEST_F(WindowLayoutTest, CaptionClientSizeAndTahoma8) {
    wingui::TFormMain& form = CreatedWindow();
    EXPECT_EQ(form.Text(), "Game & Watch - Quillmark");
    RECT client{};
    // A client rectangle starts at 0, 0, so right and bottom are the width and height. Both leave
    // 8 pixels beyond the last control: 550 + 8 = 558 and 363 + 8 = 371.
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 558);
    EXPECT_EQ(client.bottom, 371);

    LOGFONTW font{};
    // WM_GETFONT returns the font the control already uses; it still belongs to the window and
    // must not be deleted here.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control("EditFileInput"), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // A negative height asks for the character height without the internal leading: 8 * 96 / 72 =
    // 10.67, rounded to 11.
    EXPECT_EQ(font.lfHeight, -11) << "8 points at 96 pixels per inch";
    EXPECT_EQ(TextOf("Label10"), "STM32CubeProg Path");
    // The label starts at 8 and is 105 wide, so it ends at 113, six pixels before the fields at
    // 119.
    EXPECT_EQ(ClientRectOf("Label10").right, 8 + 105);
}

TEST_F(WindowLayoutTest, ControlsStandAsDesignedInTabOrder) {
    ShownWindow();
    for (const Placed& placed : kTabOrder) {
        const RECT bounds = ClientRectOf(placed.name);
        EXPECT_EQ(bounds.left, placed.bounds.left) << placed.name;
        EXPECT_EQ(bounds.top, placed.bounds.top) << placed.name;
        EXPECT_EQ(bounds.right, placed.bounds.right) << placed.name;
        // A drop-down list is as high as its closed field.
        if (std::string(placed.name) != "ComboBoxResetMode") {
            EXPECT_EQ(bounds.bottom, placed.bounds.bottom) << placed.name;
        }
    }
    // The tab order: the tab stops among the window's children, first to last.
    std::vector<std::string> tabStops;
    // GetWindow walks the children in Z order, the order in which the dialog keys move through
    // them. Labels lack WS_TABSTOP and drop out; disabled buttons still count, because only the
    // style is read.
    for (HWND child = GetWindow(FWindow->Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0) tabStops.push_back(NameOf(*FWindow, child));
    // The loop below indexes both lists together, so unequal sizes must end the test first.
    ASSERT_EQ(tabStops.size(), kTabOrder.size());
    for (std::size_t index = 0; index < kTabOrder.size(); ++index) EXPECT_EQ(tabStops[index], kTabOrder[index].name);
}

TEST_F(WindowLayoutTest, ShownCentredOnTheWorkAreaAndNoSmallerThanAtCreation) {
    wingui::TFormMain& form = CreatedWindow();
    RECT created{};
    // The size is taken before Show, since the minimum checked below is the size at creation.
    GetWindowRect(form.Handle(), &created);
    form.Show();
    Pump();

    RECT shown{}, work{};
    GetWindowRect(form.Handle(), &shown);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The sum of two opposite edges is twice the centre, which avoids halving. The tolerance
    // covers an odd remainder: a 565 pixel window on a 1920 pixel area stands at 677 to 1242, and
    // 1919 is one short of 1920.
    EXPECT_NEAR(shown.left + shown.right, work.left + work.right, 1);
    EXPECT_NEAR(shown.top + shown.bottom, work.top + work.bottom, 1);

    MINMAXINFO limits{};
    // The message is sent by hand with a zeroed structure, so the sizes checked next have to come
    // from the window's own answer.
    SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, created.right - created.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, created.bottom - created.top);
}

TEST_F(WindowLayoutTest, ResizeKeepsEveryControlAtItsAnchoredEdges) {
    wingui::TFormMain& form = ShownWindow();
    RECT outer{};
    GetWindowRect(form.Handle(), &outer);
    constexpr int kWider = 120, kTaller = 45;
    // The frame keeps its thickness, so growing the outer size grows the client area by the same
    // amount. SWP_NOMOVE makes the two zeros ignored, so the window stays where it is.
    SetWindowPos(form.Handle(), nullptr, 0, 0, outer.right - outer.left + kWider, outer.bottom - outer.top + kTaller,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();

    // An equal change on left and right moves a control, while a change on the right alone widens
    // it.
    struct Moved {
        const char* name;
        RECT designed;
        RECT change;  // added to left, top, right, bottom
    };
    const Moved cases[] = {
        {"EditFileInput", {119, 8, 518, 29}, {0, 0, kWider, 0}},                    // widens
        {"EditFirmwareName4", {190, 305, 518, 326}, {0, 0, kWider, 0}},             // widens
        {"ButtonBrowseCubeProgPath", {524, 62, 550, 83}, {kWider, 0, kWider, 0}},   // follows the right edge
        {"EditFileSystemSize2", {190, 143, 255, 164}, {0, 0, 0, 0}},                // stays
        {"Label14", {8, 305, 113, 326}, {0, 0, 0, 0}},                              // stays
        {"ButtonUpload", {89, 338, 164, 363}, {0, kTaller, 0, kTaller}},            // follows the bottom edge
        {"ButtonAbout", {524, 338, 550, 363}, {kWider, kTaller, kWider, kTaller}},  // follows the corner
    };
    // For ButtonAbout the right edge becomes 550 + 120 = 670 and the top 338 + 45 = 383;
    // EditFileInput keeps its left edge at 119 and ends at 518 + 120 = 638.
    for (const Moved& moved : cases) {
        const RECT bounds = ClientRectOf(moved.name);
        EXPECT_EQ(bounds.left, moved.designed.left + moved.change.left) << moved.name;
        EXPECT_EQ(bounds.top, moved.designed.top + moved.change.top) << moved.name;
        EXPECT_EQ(bounds.right, moved.designed.right + moved.change.right) << moved.name;
        EXPECT_EQ(bounds.bottom, moved.designed.bottom + moved.change.bottom) << moved.name;
    }
    // The disabled buttons' hints follow them.
    EXPECT_FALSE(form.HintOf("ButtonUpload").empty());
}

TEST_F(WindowLayoutTest, HintsOfTheRowFields) {
    const wingui::TFormMain& form = CreatedWindow();
    // The example address depends on the group of rows: file system rows and firmware rows each
    // show their own. A field without a hint gives an empty text.
    EXPECT_EQ(form.HintOf("EditFileSystemAddr3"), "address (e.g. \"90100000\")");
    EXPECT_EQ(form.HintOf("EditFileSystemSize1"), "size (e.g. \"0F000000\" or \"15 MB\")");
    EXPECT_EQ(form.HintOf("EditFirmwareAddr4"), "address (e.g. \"08020000\")");
    EXPECT_EQ(form.HintOf("EditFirmwareName2"), "name (e.g. \"RETRO-GO\")");
    EXPECT_EQ(form.HintOf("EditFileInput"), "");
}

// The test program carries the resources of quillmark.exe: they are the ones checked here.
TEST_F(WindowLayoutTest, ExecutableCarriesIconVersionManifestAndPayload) {
    wingui::TFormMain& form = CreatedWindow();
    // This reads the icon of the window class; one set on the window through WM_SETICON alone
    // would not count.
    EXPECT_NE(GetClassLongPtrW(form.Handle(), GCLP_HICON), 0) << "the window shows the program's icon";

    std::wstring self(MAX_PATH, L'\0');
    // A null module means the running executable. The call returns the length without the
    // terminating NUL, and the resize cuts the buffer to it.
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    // The size is 0 when the file has no version resource, which leaves the vector empty and stops
    // the test at the next line.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(self.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    wchar_t* value = nullptr;
    UINT length = 0;
    // The block name in the path must match the one the resource is written with. The value points
    // into info, so it is valid only while that vector lives and needs no freeing.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, L"" QUILLMARK_VERSION_TEXT);
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, L"Game & Watch - Quillmark");

    // The manifest asks for version 6 of the common controls, and per-monitor pixels per inch,
    // which are in effect.
    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    // Resource data has no terminating NUL, so the length must come from SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(nullptr, manifest))),
                           SizeofResource(nullptr, manifest));
    EXPECT_NE(text.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
    // This checks the setting in effect for the thread, not the manifest's text; both versions of
    // per-monitor awareness give this value.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
}  // namespace quillmark::test
