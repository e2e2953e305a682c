// "Upload" pressed in the window, against the project's double of the vendor library
// installed as bin\CubeProgrammer_API.dll: the bar follows the library's progress from the
// worker thread while the window paints and takes no input.
#include "WindowTest.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "FakeInstallation.h"
#include "Unicode.h"

namespace quillmark::test {
namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMilliseconds = 5;

// Closes the window from its own thread's timer once the double logged a call of `entry`,
// looks on the next tick whether the window is still there, and lets the double go on.
struct CloseWatch {
    const FakeInstallation& installation;
    std::string entry;
    std::string hold;
    HWND main;
    bool asked = false;
    bool stayedOpen = false;
};
CloseWatch* closing = nullptr;

void CALLBACK CloseTick(HWND, UINT, UINT_PTR, DWORD) {
    CloseWatch& watch = *closing;
    if (!watch.asked) {
        const auto calls = watch.installation.Calls();
        if (std::none_of(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.rfind(watch.entry, 0) == 0; }))
            return;
        watch.asked = true;
        PostMessageW(watch.main, WM_CLOSE, 0, 0);
    } else if (!watch.stayedOpen) {
        // The posted close came before this tick.
        watch.stayedOpen = IsWindow(watch.main) && IsWindowVisible(watch.main);
        std::remove(watch.hold.c_str());
    }
}

class UploadFromWindowTest : public WindowTest {
protected:
    void SetUp() override {
        ShownWindow();
        FInstallation.HoldImage(StockImage());
        WritePatchedImage(FImage);
        SetWindowTextW(Control("EditFileOutput"), WideFromUtf8(FImage).c_str());
        SetWindowTextW(Control("EditCubeProgPath"), WideFromUtf8(FInstallation.Folder()).c_str());
        Pump();
    }
    // True when the double logged a call that begins with `start` and holds `part`.
    bool Called(const std::string& start, const std::string& part = "") const {
        for (const std::string& call : FInstallation.Calls())
            if (call.rfind(start, 0) == 0 && call.find(part) != std::string::npos) return true;
        return false;
    }
    // Presses "Upload" with the double held at a call of `entry` (by the scenario key
    // `holdKey`), where the window gets a close: it stays until the upload is over, then goes.
    void UploadClosedAt(const std::string& entry, const std::string& holdKey) {
        CloseWatch watch{FInstallation, entry, FInstallation.FilePath("hold"),
                         GetAncestor(Control("ButtonUpload"), GA_ROOT)};
        WriteBytes(watch.hold, {});
        FInstallation.Set(holdKey, watch.hold);
        closing = &watch;
        SetTimer(nullptr, kWatchTimer, kWatchMilliseconds, CloseTick);
        Click("ButtonUpload");
        KillTimer(nullptr, kWatchTimer);
        closing = nullptr;
        Pump();
        EXPECT_TRUE(watch.asked);
        EXPECT_TRUE(watch.stayedOpen) << "the window stays while the upload runs";
        EXPECT_FALSE(IsWindow(watch.main)) << "closed once the upload was over";
    }
    FakeInstallation FInstallation;
    std::string FImage = FInstallation.FilePath("patched.bin");
};

// Watches the window from its own thread's timer while the upload runs.
struct Watch {
    HWND bar;
    HWND field;
    std::string hold;
    bool sawHalfWay = false;
    bool paintedWhileHeld = false;
};
Watch* watching = nullptr;

void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    Watch& watch = *watching;
    const auto position = SendMessageW(watch.bar, PBM_GETPOS, 0, 0);
    const auto total = SendMessageW(watch.bar, PBM_GETRANGE, FALSE, 0);
    if (!watch.sawHalfWay && IsWindowVisible(watch.bar) && total > 0 && position * 2 == total) {
        watch.sawHalfWay = true;
        InvalidateRect(watch.bar, nullptr, TRUE);
        // Typing now reaches no field.
        PostMessageW(watch.field, WM_CHAR, L'z', 1);
    } else if (watch.sawHalfWay && !watch.paintedWhileHeld && !GetUpdateRect(watch.bar, nullptr, FALSE)) {
        watch.paintedWhileHeld = true;
        std::remove(watch.hold.c_str());
    }
}

TEST_F(UploadFromWindowTest, BarFollowsTheLibraryWhileTheWindowPaintsAndIgnoresInput) {
    HWND bar = Control("ProgressBarProcedure");
    EXPECT_FALSE(IsWindowVisible(bar)) << "idle";
    // The double stops half-way through the write while this file exists.
    Watch watch{bar, Control("EditFirmwareName1"), FInstallation.FilePath("hold")};
    WriteBytes(watch.hold, {});
    FInstallation.Set("hold", watch.hold);
    watching = &watch;
    SetTimer(nullptr, kWatchTimer, kWatchMilliseconds, WatchTick);
    PressKey("ComboBoxResetMode", VK_DOWN);
    PressKey("ComboBoxResetMode", VK_DOWN);
    Click("ButtonUpload");
    KillTimer(nullptr, kWatchTimer);
    watching = nullptr;

    EXPECT_TRUE(watch.sawHalfWay) << "the bar stood half-way while the library was half-way through the sectors";
    EXPECT_TRUE(watch.paintedWhileHeld) << "the window painted while the library was writing";
    EXPECT_FALSE(IsWindowVisible(bar)) << "hidden once the upload has ended";
    EXPECT_EQ(TextOf("EditFirmwareName1"), "RETRO-GO") << "no input reached the window while busy";
    EXPECT_TRUE(Called("downloadFile filePath=\"", "\" address=0x08000000"));
    EXPECT_FALSE(Called("downloadFile filePath=\"" + FImage)) << "a private copy of the checked bytes";
    EXPECT_TRUE(Called("connectStLink", " resetMode=2 ")) << "\"Core\" is index 2";
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].text.rfind("DONE\n\nWhat the device held ", 0), 0u) << FModals.boxes[0].text;
    EXPECT_FALSE(FModals.boxes[0].busy);
}

// The window closed while the probe connects: the upload is cancelled (nothing written,
// the target reset and disconnected, no box), and the window closes once it is over.
TEST_F(UploadFromWindowTest, CloseBeforeTheWriteCancelsTheUpload) {
    UploadClosedAt("connectStLink", "holdConnect");
    EXPECT_FALSE(Called("downloadFile"));
    EXPECT_TRUE(Called("reset"));
    EXPECT_TRUE(Called("disconnect"));
    EXPECT_TRUE(FModals.boxes.empty());
}

// Closed during the write: the write goes on to its end and its box, then the window closes.
TEST_F(UploadFromWindowTest, CloseDuringTheWriteAwaitsItsEnd) {
    UploadClosedAt("downloadFile", "hold");
    EXPECT_TRUE(Called("reset"));
    EXPECT_TRUE(Called("disconnect"));
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].text.rfind("DONE\n\nWhat the device held ", 0), 0u) << FModals.boxes[0].text;
}

TEST_F(UploadFromWindowTest, NoProbeEndsInTheErrorReportWithItsAdviceAndTheWindowUsable) {
    FInstallation.Set("probes", "0");
    Click("ButtonUpload");
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_EQ(FModals.boxes[0].text.rfind("ST-LINK adapter not found.\nAdvice: check the probe's USB cable; ", 0), 0u)
        << FModals.boxes[0].text;
    EXPECT_EQ(FModals.boxes[0].type, UINT{MB_OK | MB_ICONERROR});
    EXPECT_FALSE(Called("downloadFile"));
    EXPECT_TRUE(IsEnabled("ButtonUpload"));
}

// A file that is not a patched image is uploaded only when the user answers "Yes" to the
// question naming what it looks like.
TEST_F(UploadFromWindowTest, FileThatIsNoPatchedImageIsUploadedOnlyAfterYes) {
    WriteBytes(FImage, StockImage());
    FModals.boxAnswers = {IDNO};
    Click("ButtonUpload");
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_EQ(FModals.boxes[0].text,
              "\"" + FImage + "\" looks like the known stock image, not a patched image.\n\nUpload it all the same?");
    EXPECT_EQ(FModals.boxes[0].type, UINT{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
    EXPECT_FALSE(FModals.boxes[0].busy);
    EXPECT_FALSE(Called("connectStLink")) << "nothing reached the probe";

    FModals.boxes.clear();
    FModals.boxAnswers = {IDYES};
    Click("ButtonUpload");
    ASSERT_EQ(FModals.boxes.size(), 2u);
    EXPECT_EQ(FModals.boxes[1].text.rfind("DONE\n\nWhat the device held ", 0), 0u) << FModals.boxes[1].text;
    EXPECT_TRUE(Called("downloadFile", " fileSize=131072"));
}

// The library changes the current folder and crashes half-way through the write: the
// window stays, with what was typed and its own current folder, and reports the crash.
TEST_F(UploadFromWindowTest, LibraryCrashLeavesTheWindowWithItsFieldsAndItsCurrentFolder) {
    FInstallation.Set("chdir", FInstallation.LibraryFolder());
    FInstallation.Set("crash", "downloadFile");
    Retype("EditFirmwareName1", "MY FW");
    const HWND main = GetAncestor(Control("ButtonUpload"), GA_ROOT);
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    Click("ButtonUpload");
    wchar_t after[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::wstring(after), std::wstring(before));
    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].text.rfind(
                  "the programmer library crashed during the write; the device may hold a partial image.\nAdvice: ", 0),
              0u)
        << FModals.boxes[0].text;
    EXPECT_EQ(FModals.boxes[0].type, UINT{MB_OK | MB_ICONERROR});
    EXPECT_TRUE(IsWindow(main) && IsWindowVisible(main));
    EXPECT_EQ(TextOf("EditFirmwareName1"), "MY FW");
    EXPECT_EQ(TextOf("EditFileOutput"), FImage);
    EXPECT_TRUE(IsEnabled("ButtonUpload"));
}

}  // namespace
}  // namespace quillmark::test
