// The settings file through the window: loaded when it is shown, saved when it closes.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPushButton>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <functional>

#include "AppTestSupport.h"
#include "PathText.h"
#include "VendorLibraryLocation.h"

namespace {

class SettingsTest : public ::testing::Test, public WindowTest {
protected:
    QComboBox& ResetMode() { return Control<QComboBox>("ComboBoxResetMode"); }
    void WriteSettings(const QByteArray& lines) { WriteBytes(SettingsFile(), "[Settings]\r\n" + lines); }
    QString Setting(const char* key) { return Setting(SettingsFile(), key); }
    static QString Setting(const QString& file, const char* key) {
        const QString text = QString::fromUtf8(ReadBytes(file));
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (line.startsWith(QString::fromUtf8(key) + u'=')) return line.mid(qsizetype(strlen(key)) + 1);
        return QStringLiteral("<missing>");
    }
    // Closes the window and opens a new one on the same folder.
    TFormMain& Restart() {
        EXPECT_TRUE(Window().close());
        ForgetWindow();
        return ShownWindow();
    }
};

const char* const kTextKeys[] = {
    "FileInput",       "FileOutput",      "CubeProgPath",    "FileSystemAddr1", "FileSystemSize1",
    "FileSystemAddr2", "FileSystemSize2", "FileSystemAddr3", "FileSystemSize3", "FileSystemAddr4",
    "FileSystemSize4", "FirmwareAddr1",   "FirmwareName1",   "FirmwareAddr2",   "FirmwareName2",
    "FirmwareAddr3",   "FirmwareName3",   "FirmwareAddr4",   "FirmwareName4"};

QString FieldOf(const char* key) { return QStringLiteral("Edit") + QString::fromUtf8(key); }

TEST(SettingsPath, ReplacesTheExtensionOfTheFileNameOnly) {
    EXPECT_EQ(SettingsPathFor("/opt/tool.exe"), "/opt/tool.ini");
    EXPECT_EQ(SettingsPathFor("/opt/quillmark"), "/opt/quillmark.ini");
    EXPECT_EQ(SettingsPathFor("/opt/v1.3/quillmark"), "/opt/v1.3/quillmark.ini");
    EXPECT_EQ(SettingsPathFor("/opt/quill.mark.bin"), "/opt/quill.mark.ini");
}

TEST_F(SettingsTest, FirstStartShowsTheDefaultsAndCloseWritesAll22Keys) {
    TFormMain& window = ShownWindow();
    const QString defaults[] = {"", "", QString::fromStdString(quillmark::DefaultCubeProgPath()),
                                "90100000", "15 MB", "08100000", "256 KB", "", "", "", "",
                                "08020000", "RETRO-GO", "", "", "", "", "", ""};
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
    for (const char* key : kTextKeys) Edit(FieldOf(key).toUtf8()).setText(QStringLiteral("v-%1").arg(key));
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
    WriteSettings(("FileInput=" + Folder() + "/stock.bin\r\nFileOutput=" + Folder() + "/stock.bin\r\n").toUtf8());
    ShownWindow();
    EXPECT_TRUE(Control<QPushButton>("ButtonPatch").isEnabled());
    EXPECT_FALSE(Control<QPushButton>("ButtonUpload").isEnabled());
    EXPECT_EQ(Window().focusWidget(), &Control<QPushButton>("ButtonPatch"));
}

TEST_F(SettingsTest, ResetModeOfTheFileSelectsItsEntryOrNone) {
    const struct {
        const char* value;
        int index;
        const char* savedAs;
    } cases[] = {{"2", 2, "2"}, {"0x2", 2, "2"}, {"abc", 0, "0"}, {"7", -1, "-1"}, {"-1", -1, "-1"}, {"", 0, "0"}};
    for (const auto& entry : cases) {
        WriteSettings(QByteArray("ResetMode=") + entry.value + "\r\n");
        ShownWindow();
        EXPECT_EQ(ResetMode().currentIndex(), entry.index) << entry.value;
        ASSERT_TRUE(Window().close());
        EXPECT_EQ(Setting("ResetMode"), entry.savedAs) << entry.value;
        ForgetWindow();
    }
}

TEST_F(SettingsTest, WindowSizeFromTheFileNeverGoesBelowTheSizeAtCreation) {
    WriteSettings("FormWidth=100\r\nFormHeight=$1F4\r\n");
    EXPECT_EQ(ShownWindow().size(), QSize(558, 500));
    ForgetWindow();
    WriteSettings("FormWidth=1200\r\nFormHeight=x\r\n");
    EXPECT_EQ(ShownWindow().size(), QSize(1200, 371));
}

TEST_F(SettingsTest, EmptyValueIsKeptWhileAMissingKeyGetsItsDefault) {
    WriteSettings("FileSystemAddr1=\r\n  FirmwareName1  =  MY FW  \r\nFirmwareName2=" +
                  QByteArray(40, 'N') + "\r\n");
    ShownWindow();
    EXPECT_EQ(Edit("EditFileSystemAddr1").text(), "");
    EXPECT_EQ(Edit("EditFileSystemSize1").text(), "15 MB");
    EXPECT_EQ(Edit("EditFirmwareName1").text(), "MY FW");
    EXPECT_EQ(Edit("EditFirmwareName2").text(), QString(40, u'N')) << "shown in full beyond the typing limit";
}

TEST_F(SettingsTest, SaveKeepsForeignSectionsAndKeysAndDropsComments) {
    WriteBytes(SettingsFile(),
               "; written by hand\r\n[Window]\r\nTheme=dark\r\n[settings]\r\nForeign=kept\r\n"
               "fileinput=old\r\n; old comment\r\n");
    ShownWindow();
    Edit("EditFileInput").setText("new");
    ASSERT_TRUE(Window().close());
    const QString text = QString::fromUtf8(ReadBytes(SettingsFile()));
    EXPECT_TRUE(text.startsWith("[Window]\r\nTheme=dark\r\n\r\n[settings]\r\nForeign=kept\r\nFileInput=new\r\n"
                                "FileOutput=\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u';'));
    EXPECT_TRUE(text.endsWith("FormHeight=371\r\n\r\n"));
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
    EXPECT_TRUE(QFileInfo(SettingsFile()).isSymLink());
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(target)).contains("\r\nFileInput=new\r\n"));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.ini"});
}

TEST_F(SettingsTest, UnreadableFileIsReportedAndTheWindowOpensWithEmptyFields) {
    QDir(Folder()).mkdir("quillmark.ini");
    TFormMain& window = ShownWindow();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(modals.boxes[0].text.contains("\"" + SettingsFile() + "\"")) << modals.boxes[0].text.toStdString();
    EXPECT_EQ(Edit("EditFirmwareName1").text(), "");
    EXPECT_EQ(Edit("EditCubeProgPath").text(), "");

    EXPECT_FALSE(window.close()) << "the save reads the file first and fails the same way";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(modals.boxes.size(), 2u);
}

TEST_F(SettingsTest, FailedSaveKeepsTheWindowOpenUntilASaveSucceeds) {
    // No program folder to write in, and a file where the user's configuration folder goes.
    SetExecutablePath(Folder() + "/not-yet/quillmark");
    WriteBytes(UserConfigHome(), "");
    TFormMain& window = ShownWindow();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(modals.boxes.size(), std::size_t(attempt));
        EXPECT_EQ(modals.boxes.back().caption, "Game & Watch - Quillmark");
        EXPECT_TRUE(modals.boxes.back().text.startsWith("Cannot create file \"" + UserSettingsFile() + "\". "))
            << modals.boxes.back().text.toStdString();
        EXPECT_TRUE(modals.boxes.back().text.endsWith(u'.'));
    }
    QFile::remove(UserConfigHome());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QFile::exists(UserSettingsFile()));
}

#ifndef _WIN32
// Root may write in any folder: as root the body runs in a child process that has become
// nobody, and its failures fail the test.
void RunAsOrdinaryUser(const std::function<void()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Group first, then user, so that no root group remains.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed as nobody, 3: no unprivileged user";
}

// An installed program: a folder that the user may read but not write.
class InstalledProgramTest : public SettingsTest {
protected:
    void SetUp() override {
        QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther);
        QDir(Folder()).mkdir("program");
        SetExecutablePath(ProgramFolder() + "/quillmark");
    }
    void CloseProgramFolder() {
        QFile::setPermissions(ProgramFolder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }
    QString ProgramFolder() const { return Folder() + "/program"; }
    QString BesideProgram() const { return ProgramFolder() + "/quillmark.ini"; }
};

TEST_F(InstalledProgramTest, SettingsGoToTheUserConfigurationFolderWhenNoneLieBesideTheProgram) {
    CloseProgramFolder();
    RunAsOrdinaryUser([&] {
        ShownWindow();
        EXPECT_EQ(Edit("EditFirmwareName1").text(), "RETRO-GO");
        Edit("EditFirmwareName1").setText("MY FW");
        Restart();
        EXPECT_EQ(Edit("EditFirmwareName1").text(), "MY FW");
        EXPECT_TRUE(Window().close()) << "the window can be closed";
        EXPECT_TRUE(modals.boxes.empty());
    });
    EXPECT_EQ(Setting(UserSettingsFile(), "FirmwareName1"), "MY FW");
    EXPECT_EQ(QDir(ProgramFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(InstalledProgramTest, WritableSettingsFileBesideTheProgramIsWrittenInPlace) {
    WriteBytes(BesideProgram(), "[Settings]\r\nFirmwareName1=OLD\r\n");
    QFile::setPermissions(BesideProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    CloseProgramFolder();
    RunAsOrdinaryUser([&] {
        ShownWindow();
        EXPECT_EQ(Edit("EditFirmwareName1").text(), "OLD");
        Edit("EditFirmwareName1").setText("NEW");
        EXPECT_TRUE(Window().close());
        EXPECT_TRUE(modals.boxes.empty());
    });
    EXPECT_EQ(Setting(BesideProgram(), "FirmwareName1"), "NEW");
    EXPECT_EQ(Setting(BesideProgram(), "FormHeight"), "371") << "the whole file was written";
    EXPECT_EQ(QDir(ProgramFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"quillmark.ini"});
    EXPECT_FALSE(QFile::exists(UserSettingsFile()));
}
#endif

}  // namespace
