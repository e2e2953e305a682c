// "Upload" pressed in the window, against the project's double of the vendor library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "AppTestSupport.h"
#include "FakeInstallation.h"
#include "TestSupport.h"

namespace {

class UploadFromWindowTest : public ::testing::Test, public WindowTest {
protected:
    void SetUp() override {
        ShownWindow();
        FInstallation.HoldImage(quillmark::test::StockImage());
        quillmark::test::WritePatchedImage(FImage);
        Edit("EditFileOutput").setText(QString::fromStdString(FImage));
        Edit("EditCubeProgPath").setText(QString::fromStdString(FInstallation.Folder()));
    }
    void PressUpload() {
        QPushButton& upload = Control<QPushButton>("ButtonUpload");
        ASSERT_TRUE(upload.isEnabled());
        QTest::mouseClick(&upload, Qt::LeftButton);
    }
    // The path the library was told to write; empty when it was told none.
    std::string WrittenPath() const {
        const std::string start = "downloadFile filePath=\"";
        for (const std::string& call : FInstallation.Calls())
            if (call.rfind(start, 0) == 0)
                return call.substr(start.size(), call.find('"', start.size()) - start.size());
        return {};
    }
    // True when the double logged a call that begins with `start` and holds `part`.
    bool Called(const std::string& start, const std::string& part = "") const {
        for (const std::string& call : FInstallation.Calls())
            if (call.rfind(start, 0) == 0 && call.find(part) != std::string::npos) return true;
        return false;
    }
    quillmark::test::FakeInstallation FInstallation;
    std::string FImage = FInstallation.FilePath("patched.bin");
};

// Before the write the image area is read and kept as a backup, which the "DONE" box names;
// the same content again is named as kept before.
TEST_F(UploadFromWindowTest, SuccessWritesTheImageWithTheChosenResetModeAndEndsInDone) {
    Control<QComboBox>("ComboBoxResetMode").setCurrentIndex(2);
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Information");
    const std::string backup = FInstallation.BackupFolder() + "/flash-08000000-EFAAEFE6.bin";
    EXPECT_EQ(modals.boxes[0].text.toStdString(), "DONE\n\nWhat the device held is kept in " + backup);
    EXPECT_EQ(quillmark::test::ReadBytes(backup), quillmark::test::StockImage());
    EXPECT_EQ(quillmark::test::ReadBytes(FInstallation.FlashPath()).size(), 0x200000u);
    const auto flash = quillmark::test::ReadBytes(FInstallation.FlashPath());
    EXPECT_EQ(quillmark::test::Bytes(flash.begin(), flash.begin() + 0x20000), quillmark::test::ReadBytes(FImage));
    EXPECT_FALSE(modals.boxes[0].waitCursorShown);
    EXPECT_TRUE(Called("downloadFile filePath=\"", "\" address=0x08000000"));
    EXPECT_NE(WrittenPath(), FImage) << "a private copy of the checked bytes";
    EXPECT_TRUE(Called("connectStLink", " resetMode=2 ")) << "\"Core\" is index 2";
    EXPECT_TRUE(Called("reset rstMode=", "2"));

    FInstallation.Set("flash", backup);  // the device holds the stock image again
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[1].text.toStdString(), "DONE\n\nWhat the device held was kept before in " + backup);
}

// A current vendor installation typed as a folder relative to the current directory: the
// button's rule and the load mean the same library, which finds the library it needs in
// its own folder without a RUNPATH, and the connect gets DBG_Sleep and speed as 0.
TEST_F(UploadFromWindowTest, RelativeFolderOfAVendorShapedLibraryUploads) {
    quillmark::test::FakeInstallation vendor(quillmark::test::kSiblingDouble);
    vendor.HoldImage(quillmark::test::StockImage());
    Edit("EditCubeProgPath").setText(QString::fromStdString(vendor.Name()));
    EXPECT_FALSE(Control<QPushButton>("ButtonUpload").isEnabled()) << "no such folder here";

    const quillmark::test::ScopedCurrentFolder inParent(vendor.ParentFolder());
    Edit("EditCubeProgPath").setText(QString::fromStdString(vendor.Name() + "/"));
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_THAT(modals.boxes[0].text.toStdString(), ::testing::StartsWith("DONE\n\nWhat the device held "));
    const auto calls = vendor.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "load cwd=" + vendor.LibraryFolder() + " sibling=libcubeprog-double-sibling.so");
    EXPECT_THAT(calls, ::testing::Contains(::testing::HasSubstr(" DBG_Sleep=0 speed=0 ")));
    EXPECT_THAT(calls, ::testing::Contains(::testing::HasSubstr(" fileSize=131072")));
}

TEST_F(UploadFromWindowTest, NoProbeEndsInTheErrorReportWithItsAdviceAndTheWindowUsable) {
    FInstallation.Set("probes", "0");
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(modals.boxes[0].text.startsWith("ST-LINK adapter not found.\nAdvice: check the probe's USB cable; "))
        << modals.boxes[0].text.toStdString();
    EXPECT_EQ(modals.boxes[0].text.count(u'\n'), 1);
    EXPECT_FALSE(modals.boxes[0].waitCursorShown);
    EXPECT_FALSE(Called("downloadFile"));
    EXPECT_TRUE(Control<QPushButton>("ButtonUpload").isEnabled());
}

// A read-protected device: the report tells what that means, and nothing is written.
TEST_F(UploadFromWindowTest, ReadProtectedDeviceIsToldAndNothingWritten) {
    FInstallation.Set("readProtected", "");
    const auto flash = quillmark::test::ReadBytes(FInstallation.FlashPath());
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(modals.boxes[0].text.toStdString(),
              "The device is read-protected: its flash can be neither read nor written while it is, and nothing was "
              "changed. Lowering the protection erases the whole flash, so do it only with a backup made by other "
              "means; this tool never changes it.");
    EXPECT_FALSE(Called("downloadFile"));
    EXPECT_FALSE(Called("sectorErase"));
    EXPECT_TRUE(Called("disconnect"));
    EXPECT_EQ(quillmark::test::ReadBytes(FInstallation.FlashPath()), flash);
    EXPECT_TRUE(QDir(QString::fromStdString(FInstallation.BackupFolder())).isEmpty()) << "no backup";
    EXPECT_TRUE(Control<QPushButton>("ButtonUpload").isEnabled());
}

// Every failure of the library shows its advice under the message, the way the command
// line does.
TEST_F(UploadFromWindowTest, LibraryFailuresShowTheirAdviceUnderTheMessage) {
    const struct {
        const char* key;
        const char* value;
        QString text;
    } cases[] = {
        {"result.connectStLink", "-2", "ConnectStLink failed (-2)\nAdvice: check the wires to the device's debug pads"},
        {"result.downloadFile", "4", "DownloadFile failed (4)\nAdvice: the flash may now hold a partly written image"},
        {"result.reset", "1", "Reset failed (1)\nAdvice: the device did not restart"},
    };
    for (const auto& c : cases) {
        quillmark::test::FakeInstallation failing;
        failing.HoldImage(quillmark::test::StockImage());
        failing.Set(c.key, c.value);
        Edit("EditCubeProgPath").setText(QString::fromStdString(failing.Folder()));
        modals.boxes.clear();
        PressUpload();
        ASSERT_EQ(modals.boxes.size(), 1u);
        EXPECT_TRUE(modals.boxes[0].text.startsWith(c.text)) << modals.boxes[0].text.toStdString();
    }
}

// A file that is not a patched image is uploaded only when the user answers "Yes" to the
// question naming what it looks like: clicked "No", Escape and clicked "Yes", as a user
// answers the box.
TEST_F(UploadFromWindowTest, FileThatIsNoPatchedImageIsUploadedOnlyAfterYes) {
    quillmark::test::WriteBytes(FImage, quillmark::test::StockImage());
    const QString question = QString::fromStdString("\"" + FImage +
                                                    "\" looks like the known stock image, not a "
                                                    "patched image.\n\nUpload it all the same?");
    const auto click = [](QMessageBox::StandardButton button) {
        return [button](QMessageBox& box) { QTest::mouseClick(box.button(button), Qt::LeftButton); };
    };
    modals.UseNextBox(click(QMessageBox::No));
    PressUpload();
    modals.UseNextBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 2u);
    for (const ShownBox& box : modals.boxes) {
        EXPECT_EQ(box.caption, "Game & Watch - Quillmark");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.text, question);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.defaultButton, QMessageBox::No);
        EXPECT_EQ(box.escapeButton, QMessageBox::No);
        EXPECT_EQ(box.textFormat, Qt::PlainText);
        EXPECT_FALSE(box.waitCursorShown);
    }
    EXPECT_FALSE(Called("connectStLink")) << "nothing reached the probe";

    modals.boxes.clear();
    modals.UseNextBox(click(QMessageBox::Yes));
    PressUpload();
    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_THAT(modals.boxes[1].text.toStdString(), ::testing::StartsWith("DONE\n\nWhat the device held "));
    EXPECT_TRUE(Called("downloadFile", " fileSize=131072"));
}

// The library changes the current folder half-way through the write and then crashes:
// neither reaches the window, which stays with what was typed and reports the crash.
TEST_F(UploadFromWindowTest, LibraryCrashLeavesTheWindowWithItsFieldsAndItsCurrentFolder) {
    const std::string hold = FInstallation.FilePath("hold");
    quillmark::test::WriteFile(hold, 0);
    FInstallation.Set("hold", hold);
    FInstallation.Set("chdir", FInstallation.LibraryFolder());
    FInstallation.Set("crash", "downloadFile");
    Edit("EditFirmwareName1").setText("MY FW");
    const QString before = QDir::currentPath();
    QString whileWriting;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (whileWriting.isEmpty() && Called("downloadFile")) {
            whileWriting = QDir::currentPath();
            std::remove(hold.c_str());
        }
    });
    watch.start(5);
    PressUpload();
    watch.stop();

    EXPECT_EQ(whileWriting, before) << "the library had changed its current folder by then";
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(modals.boxes[0].text.startsWith(
        "the programmer library crashed during the write; the device may hold a partial image.\nAdvice: "))
        << modals.boxes[0].text.toStdString();
    EXPECT_TRUE(modals.boxes[0].text.endsWith("\nReset skipped: the programmer library had crashed."));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Edit("EditFirmwareName1").text(), "MY FW");
    EXPECT_EQ(Edit("EditFileOutput").text(), QString::fromStdString(FImage));
    EXPECT_TRUE(Control<QPushButton>("ButtonUpload").isEnabled());
}

// The window closed while the probe connects: the upload is cancelled (nothing written,
// the target reset and disconnected, no box), and the window closes once it is over; a
// second close meanwhile changes nothing of that. Closed during the write: the write goes
// on to its end and its box, then the window closes.
TEST_F(UploadFromWindowTest, CloseCancelsTheUploadBeforeTheWriteAndAwaitsTheWriteOnceItRuns) {
    const struct {
        bool duringWrite;
        int closes;
    } cases[] = {{false, 1}, {false, 2}, {true, 1}};
    for (const auto& c : cases) {
        const bool duringWrite = c.duringWrite;
        const int closes = c.closes;
        SCOPED_TRACE(std::string(duringWrite ? "during the write" : "before the write") + ", closed " +
                     std::to_string(closes) + " times");
        ShownWindow();
        Edit("EditFileOutput").setText(QString::fromStdString(FImage));
        Edit("EditCubeProgPath").setText(QString::fromStdString(FInstallation.Folder()));
        FInstallation.ClearCalls();
        const std::string hold = FInstallation.FilePath("hold");
        quillmark::test::WriteFile(hold, 0);
        FInstallation.Set(duringWrite ? "hold" : "holdConnect", hold);
        bool asked = false;
        bool closedAtOnce = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (asked || !Called(duringWrite ? "downloadFile" : "connectStLink")) return;
            asked = true;
            for (int close = 0; close < closes; ++close) closedAtOnce = Window().close() || closedAtOnce;
            std::remove(hold.c_str());
        });
        watch.start(5);
        PressUpload();
        watch.stop();

        EXPECT_TRUE(asked);
        EXPECT_FALSE(closedAtOnce) << "the window stays while the upload runs";
        EXPECT_EQ(Called("downloadFile"), duringWrite);
        EXPECT_TRUE(Called("reset"));
        EXPECT_TRUE(Called("disconnect"));
        ASSERT_EQ(modals.boxes.size(), duringWrite ? 1u : 0u);
        if (duringWrite) {
            EXPECT_THAT(modals.boxes[0].text.toStdString(), ::testing::StartsWith("DONE\n\nWhat the device held "));
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(Window().isVisible()) << "closed once the upload was over";
        FInstallation.Set("hold", "");
        FInstallation.Set("holdConnect", "");
        modals.boxes.clear();
        ForgetWindow();
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on to the bar. True would swallow it, and the bar would not be
        // painted.
        return false;
    }
    int paints = 0;
};

TEST_F(UploadFromWindowTest, ProgressBarFollowsTheLibraryWhileTheWindowKeepsPainting) {
    auto& bar = Control<QProgressBar>("ProgressBarProcedure");
    EXPECT_FALSE(bar.isVisible()) << "idle";
    // The double stops half-way through the write while this file exists.
    const std::string hold = FInstallation.FilePath("hold");
    quillmark::test::WriteFile(hold, 0);
    FInstallation.Set("hold", hold);

    PaintCounter counter;
    bar.installEventFilter(&counter);
    bool sawHalfWay = false;
    int paintsWhileHeld = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sawHalfWay && bar.isVisible() && bar.maximum() > 0 && bar.value() * 2 == bar.maximum()) {
            sawHalfWay = true;
            counter.paints = 0;
            bar.update();
        } else if (sawHalfWay && counter.paints > 0 && paintsWhileHeld == 0) {
            paintsWhileHeld = counter.paints;
            std::remove(hold.c_str());
        }
    });
    watch.start(5);
    PressUpload();
    watch.stop();

    EXPECT_TRUE(sawHalfWay) << "the bar stood half-way while the library was half-way through the sectors";
    EXPECT_GT(paintsWhileHeld, 0) << "the window painted while the library was writing";
    EXPECT_TRUE(Called("downloadFile"));
    EXPECT_FALSE(bar.isVisible()) << "hidden once the upload has ended";
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_THAT(modals.boxes[0].text.toStdString(), ::testing::StartsWith("DONE\n\nWhat the device held "));
    EXPECT_FALSE(modals.boxes[0].waitCursorShown);
}

}  // namespace
