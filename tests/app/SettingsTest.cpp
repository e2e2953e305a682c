// The settings file through the window: loaded when it is shown, saved when it closes.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"
#include "VendorLibraryLocation.h"

namespace {

// Reads and writes the settings file as raw bytes, so that the expectations do not depend on the
// INI class the window uses.
class SettingsTest : public ::testing::Test, public WindowTest {
protected:
    QComboBox& ResetMode() { return Control<QComboBox>("ComboBoxResetMode"); }
    // Each line passed in has to bring its own CRLF, as only the header gets one here.
    void WriteSettings(const QByteArray& lines) { WriteBytes(SettingsFile(), "[Settings]\r\n" + lines); }
    QString Setting(const char* key) { return Setting(SettingsFile(), key); }
    // Returns the first line starting with the exact key and an equals sign, case included. The
    // marker for a missing key keeps it distinct from a key with an empty value.
    static QString Setting(const QString& file, const char* key) {
        const QString text = QString::fromUtf8(ReadBytes(file));
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (line.startsWith(QString::fromUtf8(key) + u'=')) return line.mid(qsizetype(strlen(key)) + 1);
        return QStringLiteral("<missing>");
    }
    // Closes the window and opens a new one on the same folder.
    TFormMain& Restart() {
        // Closing saves the file, which must happen before the next window loads it. Controls
        // fetched earlier belong to the old window, so tests fetch them again.
        EXPECT_TRUE(Window().close());
        ForgetWindow();
        return ShownWindow();
    }
};

const char* const kTextKeys[] = {"FileInput",       "FileOutput",      "CubeProgPath",    "FileSystemAddr1",
                                 "FileSystemSize1", "FileSystemAddr2", "FileSystemSize2", "FileSystemAddr3",
                                 "FileSystemSize3", "FileSystemAddr4", "FileSystemSize4", "FirmwareAddr1",
                                 "FirmwareName1",   "FirmwareAddr2",   "FirmwareName2",   "FirmwareAddr3",
                                 "FirmwareName3",   "FirmwareAddr4",   "FirmwareName4"};

// Ties key and control names together: FileInput belongs to EditFileInput.
QString FieldOf(const char* key) { return QStringLiteral("Edit") + QString::fromUtf8(key); }

TEST_F(SettingsTest, FirstStartShowsTheDefaultsAndCloseWritesAll22Keys) {
    TFormMain& window = ShownWindow();
    const QString defaults[] = {"",         "",      QString::fromStdString(quillmark::DefaultCubeProgPath()),
                                "90100000", "15 MB", "08100000",
                                "256 KB",   "",      "",
                                "",         "",      "08020000",
                                "RETRO-GO", "",      "",
                                "",         "",      "",
                                ""};
    for (std::size_t i = 0; i < std::size(kTextKeys); ++i)
        EXPECT_EQ(Window().findChild<QLineEdit*>(FieldOf(kTextKeys[i]))->text(), defaults[i]) << kTextKeys[i];
    EXPECT_EQ(ResetMode().currentText(), "Hardware");
    EXPECT_EQ(window.size(), QSize(558, 371));

    ASSERT_TRUE(window.close());
    QString expected = QStringLiteral("[Settings]\r\n");
    for (std::size_t i = 0; i < std::size(kTextKeys); ++i)
        expected += QString::fromUtf8(kTextKeys[i]) + u'=' + defaults[i] + QStringLiteral("\r\n");
    expected += QStringLiteral("ResetMode=0\r\nFormWidth=558\r\nFormHeight=371\r\n\r\n");
    EXPECT_EQ(QString::fromUtf8(ReadBytes(SettingsFile())), expected);
    EXPECT_TRUE(modals.boxes.empty());
}

TEST_F(SettingsTest, EveryValueSurvivesARestart) {
    TFormMain& window = ShownWindow();
    // Each field gets a text naming its own key, so two keys swapped in loading or saving would
    // show.
    for (const char* key : kTextKeys) Edit(FieldOf(key).toUtf8()).setText(QStringLiteral("v-%1").arg(key));
    // This field has a non-empty default. It must come back empty, which shows that a stored empty
    // value is not replaced by the default.
    Edit("EditFileSystemAddr1").clear();
    ResetMode().setCurrentIndex(1);
    window.resize(700, 500);

    Restart();
    for (const char* key : kTextKeys) {
        const QString expected = QStringLiteral("v-%1").arg(key);
        EXPECT_EQ(Edit(FieldOf(key).toUtf8()).text(), key == std::string("FileSystemAddr1") ? "" : expected) << key;
    }
    EXPECT_EQ(ResetMode().currentText(), "Software");
    EXPECT_EQ(Window().size(), QSize(700, 500));
}

TEST_F(SettingsTest, LoadedPathsSetTheButtonsAndAReadyPatchTakesTheFocus) {
    WriteBytes(Folder() + "/stock.bin", "x");
    // Input and output name the same existing file. Both paths are given, so patching is possible,
    // but an existing output alone does not enable the upload.
    WriteSettings(("FileInput=" + Folder() + "/stock.bin\r\nFileOutput=" + Folder() + "/stock.bin\r\n").toUtf8());
    ShownWindow();
    EXPECT_TRUE(Control<QPushButton>("ButtonPatch").isEnabled());
    EXPECT_FALSE(Control<QPushButton>("ButtonUpload").isEnabled());
    EXPECT_EQ(Window().focusWidget(), &Control<QPushButton>("ButtonPatch"));
}

TEST_F(SettingsTest, WindowSizeFromTheFileStaysOnTheScreenAndNeverBelowTheSizeAtCreation) {
    // The width is below the minimum and is raised to 558, while $1F4 is hex for 500 and is taken
    // as it stands.
    WriteSettings("FormWidth=100\r\nFormHeight=$1F4\r\n");
    EXPECT_EQ(ShownWindow().size(), QSize(558, 500));
    ForgetWindow();
    // The largest int must be cut down to the screen without overflowing, and x is no number, so
    // the height falls back to 371.
    WriteSettings("FormWidth=2147483647\r\nFormHeight=x\r\n");
    TFormMain& window = ShownWindow();
    const QRect area = window.screen()->availableGeometry();
    // The limit applies to the frame with its borders, so the inner width read below may be
    // smaller than the work area.
    EXPECT_EQ(window.frameGeometry().width(), area.width());
    EXPECT_EQ(window.height(), 371);
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "placed on the work area";
    const int width = window.width();
    ASSERT_TRUE(window.close());
    // The file now holds the width actually used, not the oversized number it was loaded with.
    EXPECT_EQ(Setting("FormWidth"), QString::number(width));
}

// The field shows what an edit control can hold; the rest is kept unless the user edits it.
TEST_F(SettingsTest, ValuesLongerThanAFieldHoldsAreSavedWholeUnlessEdited) {
    // With 40001 characters, the path exceeds the 32767 a QLineEdit holds by default.
    const QByteArray longPath = "/" + QByteArray(40000, 'p');
    WriteSettings("FileInput=" + longPath + "\r\nFileOutput=" + longPath + "\r\n");
    ShownWindow();
    QLineEdit& output = Edit("EditFileOutput");
    output.setFocus();
    // Moves the cursor to the end and drops any selection, so that Backspace removes one character
    // and not the whole text.
    output.end(false);
    // A real key press counts as an edit by the user, which is what gives up the kept long value.
    QTest::keyClick(&output, Qt::Key_Backspace);
    const QString edited = output.text();
    ASSERT_TRUE(Window().close());
    EXPECT_EQ(Setting("FileInput"), QString::fromLatin1(longPath));
    // Once edited, the field's shortened text is saved; the untouched input above keeps its full
    // length.
    EXPECT_EQ(Setting("FileOutput"), edited);
}

TEST_F(SettingsTest, SettingsLinkToAnotherFolderStaysALink) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kept.ini"));
    WriteBytes(target, "[Settings]\r\nFileInput=old\r\n");
    ASSERT_TRUE(QFile::link(target, SettingsFile()));
    ShownWindow();
    EXPECT_EQ(Edit("EditFileInput").text(), "old");
    Edit("EditFileInput").setText("new");
    ASSERT_TRUE(Window().close());
    // Saving has to write through the link; renaming a new file over it would leave a plain file
    // here and the target unchanged.
    EXPECT_TRUE(QFileInfo(SettingsFile()).isSymLink());
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(target)).contains("\r\nFileInput=new\r\n"));
    // Hidden files are listed too, so a temporary or backup file left beside the target would be
    // noticed.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.ini"});
}

// A failed save keeps the window open once, with the reason and how to close it anyway; the
// second close saves if it now can and closes the window in any case.
TEST_F(SettingsTest, AfterAFailedSaveTheSecondCloseClosesTheWindow) {
    // No program folder to write in, and a file where the user's configuration folder goes.
    SetExecutablePath(Folder() + "/not-yet/quillmark");
    WriteBytes(UserConfigHome(), "");
    for (const bool mended : {false, true}) {
        SCOPED_TRACE(mended ? "mended before the second close" : "still failing");
        modals.boxes.clear();
        TFormMain& window = ShownWindow();
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(modals.boxes.size(), 1u);
        EXPECT_EQ(modals.boxes[0].caption, "Game & Watch - Quillmark");
        EXPECT_TRUE(modals.boxes[0].text.startsWith("Cannot create file \"" + UserSettingsFile() + "\". "))
            << modals.boxes[0].text.toStdString();
        EXPECT_TRUE(
            modals.boxes[0].text.endsWith(".\n\nClose the window again to close it without saving the settings."))
            << modals.boxes[0].text.toStdString();
        if (mended) QFile::remove(UserConfigHome());
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(modals.boxes.size(), 1u);
        EXPECT_EQ(QFile::exists(UserSettingsFile()), mended);
        ForgetWindow();
    }
}

}  // namespace
