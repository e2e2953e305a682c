// "Patch" pressed in the window, on the synthetic stock image.
#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#ifndef _WIN32
#include "TestSupportPosix.h"
#endif
#include "VendorLibraryLocation.h"

namespace {

class PatchFromWindowTest : public ::testing::Test, public WindowTest {
protected:
    void SetUp() override {
        ShownWindow();
        FInput = Folder() + "/stock.bin";
        FOutput = Folder() + "/patched.bin";
        WriteBytes(FInput, ReadBytes(StockImagePath()));
        Edit("EditFileInput").setText(FInput);
        Edit("EditFileOutput").setText(FOutput);
    }
    void PressPatch() {
        QPushButton& patch = Control<QPushButton>("ButtonPatch");
        ASSERT_TRUE(patch.isEnabled());
        QTest::mouseClick(&patch, Qt::LeftButton);
    }
    QString FInput;
    QString FOutput;
};

TEST_F(PatchFromWindowTest, SuccessWritesTheOutputAndEndsInDoneWithUploadEnabled) {
    // With the vendor library present, the new output file enables "Upload" at once.
    const QString library =
        QString::fromStdString(quillmark::VendorLibraryPath((Folder() + "/CubeProg").toStdString()));
    QDir().mkpath(QFileInfo(library).path());
    WriteBytes(library, "");
    Edit("EditCubeProgPath").setText(Folder() + "/CubeProg");
    ASSERT_FALSE(Control<QPushButton>("ButtonUpload").isEnabled());

    PressPatch();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Information");
    EXPECT_EQ(modals.boxes[0].text, kDoneWithFirstStartRows);
    EXPECT_FALSE(modals.boxes[0].waitCursorShown) << "the busy state ends before the box";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QByteArray patched = ReadBytes(FOutput);
    EXPECT_EQ(patched.size(), ReadBytes(FInput).size());
    EXPECT_NE(patched, ReadBytes(FInput));
    // The default rows: firmware 1's name right behind the payload.
    EXPECT_TRUE(patched.contains(QByteArray("RETRO-GO", 9)));
    EXPECT_TRUE(Control<QPushButton>("ButtonUpload").isEnabled());

    // The payload the window carries is the built one: its code lands unchanged.
    const QByteArray payload = ReadBytes(QStringLiteral(QUILLMARK_PAYLOAD_BIN_PATH));
    constexpr qsizetype kPayloadOffset = 0x1A000;
    constexpr qsizetype kCodeOffset = 0xC0;
    ASSERT_GT(payload.size(), kCodeOffset);
    EXPECT_EQ(patched.mid(kPayloadOffset + kCodeOffset, payload.size() - kCodeOffset), payload.mid(kCodeOffset));
}

TEST_F(PatchFromWindowTest, EnterOnTheFocusedPatchButtonPatches) {
    QPushButton& patch = Control<QPushButton>("ButtonPatch");
    patch.setFocus();
    QTest::keyClick(&patch, Qt::Key_Return);
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].text, kDoneWithFirstStartRows);
    EXPECT_TRUE(QFile::exists(FOutput));
}

TEST_F(PatchFromWindowTest, FailuresEndInTheErrorReportAndWriteNothing) {
    const struct {
        const char* field;
        const char* text;
        const char* shown;
    } cases[] = {
        {"EditFileSystemSize2", "257 KB", "081403FF is not a valid file system address."},
        {"EditFirmwareAddr1", "0801G000", "\"0801G000\" is not a valid firmware address."},
        {"EditFirmwareAddr2", "90000000", "90000000 is not a valid firmware address."},
    };
    for (const auto& entry : cases) {
        QLineEdit& field = Edit(entry.field);
        const QString valid = field.text();
        field.setText(entry.text);
        PressPatch();
        ASSERT_FALSE(modals.boxes.empty());
        EXPECT_EQ(modals.boxes.back().text, entry.shown);
        field.setText(valid);
    }
    ASSERT_EQ(modals.boxes.size(), std::size(cases));

    WriteBytes(FInput, ReadBytes(StockImagePath()).append('\0'));
    PressPatch();
    ASSERT_EQ(modals.boxes.size(), std::size(cases) + 1);
    const ShownBox& report = modals.boxes.back();
    EXPECT_EQ(report.caption, "Game & Watch - Quillmark");
    EXPECT_EQ(report.icon, QMessageBox::Critical);
    EXPECT_EQ(report.text,
              "wrong firmware.\nThis file looks like a failed read (131073 bytes, not a whole number of KB): dump "
              "again and check the wiring.");
    EXPECT_FALSE(report.waitCursorShown);

    EXPECT_FALSE(QFile::exists(FOutput));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Control<QPushButton>("ButtonPatch").isEnabled()) << "the window stays usable";
}

// The box keeps the closing text first and adds each collision of the configured areas.
TEST_F(PatchFromWindowTest, DoneBoxListsCollidingAreasAndAPatchedInputIsNamedAsSuch) {
    Edit("EditFirmwareAddr2").setText("08120000");
    PressPatch();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Information");
    EXPECT_EQ(modals.boxes[0].text,
              kDoneWithFirstStartRows + "\nFirmware 2 at 08120000 lies inside file system 2 (08100000-0813FFFF)");

    Edit("EditFileInput").setText(FOutput);
    Edit("EditFileOutput").setText(Folder() + "/twice.bin");
    PressPatch();
    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(
        modals.boxes[1].text,
        "wrong firmware.\nThis file looks like an already patched image: use the stock dump, not a patched image.");
    EXPECT_FALSE(QFile::exists(Folder() + "/twice.bin"));
}

#ifndef _WIN32  // the system encoding, chosen through the locale
TEST_F(PatchFromWindowTest, TypedNamesUnderAUtf8LocaleTakeOneBytePerCharacter) {
    const quillmark::test::ScopedLocale utf8("C.UTF-8");
    QLineEdit& name1 = Edit("EditFirmwareName1");
    name1.clear();
    TypeText(name1, QStringLiteral("M\u00FCller \u20AC"));
    PressPatch();
    ASSERT_EQ(modals.boxes.size(), 1u);
    // Stored all the same; the menu's font has no glyph for either.
    EXPECT_EQ(modals.boxes[0].text,
              kDoneWithFirstStartRows + QStringLiteral("\nThe name of firmware 1 holds characters that the device "
                                                       "shows blank: \"\u00FC\", \"\u20AC\""));
    EXPECT_TRUE(ReadBytes(FOutput).contains(QByteArray("M\xFCller \x80", 9)));

    Edit("EditFirmwareAddr2").setText("08030000");
    TypeText(Edit("EditFirmwareName2"), QStringLiteral("\u2713 OK"));
    PressPatch();
    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(modals.boxes[1].text,
              QStringLiteral("The name of Firmware 2 holds \"\u2713\", which Windows-1252 cannot hold."));
}
#endif

}  // namespace
