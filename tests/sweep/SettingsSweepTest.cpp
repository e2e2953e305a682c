// Bad and odd settings files, read when the window opens and written when it closes: every
// encoding, binary junk, a missing section, duplicate keys and sections, a file the window
// cannot read or write. The window must open and close without losing anything that is
// not its own to change, and read back after a save exactly what it showed before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QDir>
#include <QStringEncoder>

#include <functional>

#include "AppTestSupport.h"

namespace {

const char* const kFields[] = {
    "EditFileInput",       "EditFileOutput",      "EditCubeProgPath",    "EditFileSystemAddr1", "EditFileSystemSize1",
    "EditFileSystemAddr2", "EditFileSystemSize2", "EditFileSystemAddr3", "EditFileSystemSize3", "EditFileSystemAddr4",
    "EditFileSystemSize4", "EditFirmwareAddr1",   "EditFirmwareName1",   "EditFirmwareAddr2",   "EditFirmwareName2",
    "EditFirmwareAddr3",   "EditFirmwareName3",   "EditFirmwareAddr4",   "EditFirmwareName4",
};

// What the window shows: its field texts and the selected reset mode.
QStringList Shown(WindowTest& test) {
    QStringList shown;
    for (const char* field : kFields) shown << test.Edit(field).text();
    shown << QString::number(test.Control<QComboBox>("ComboBoxResetMode").currentIndex());
    return shown;
}

QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// All bytes of a literal, zero bytes included.
template <std::size_t N>
QByteArray Literal(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

const QString kForeign = QStringLiteral("[Tools]\r\nEditor=vi \u00E9\r\n");
const QString kSettings = QStringLiteral("[Settings]\r\nFirmwareName1=\u00C9CLAIR \u20AC\r\nResetMode=2\r\n");

struct Case {
    std::string name;
    QByteArray content;
    QString firmwareName1;  // as the window shows it
    int resetMode;
    QByteArray kept;  // bytes that must still stand in the file after the save
};

// The window opens with the file, closes and saves, and a new window shows the same; what
// the window does not own stays in the file.
TEST(SettingsSweep, EveryFileOpensClosesAndReadsBackTheSame) {
    const QByteArray junk = [] {
        QByteArray bytes;
        for (int i = 0; i < 512; ++i) bytes += char(i * 37 % 256);
        return bytes;
    }();
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Encoded(QStringConverter::Utf8, kForeign + kSettings),
         QStringLiteral("\u00C9CLAIR \u20AC"), 2, Encoded(QStringConverter::Utf8, kForeign)},
        {"UTF-16LE with mark", "\xFF\xFE" + Encoded(QStringConverter::Utf16LE, kForeign + kSettings),
         QStringLiteral("\u00C9CLAIR \u20AC"), 2, Encoded(QStringConverter::Utf16LE, kForeign)},
        {"UTF-16BE with mark", "\xFE\xFF" + Encoded(QStringConverter::Utf16BE, kForeign + kSettings),
         QStringLiteral("\u00C9CLAIR \u20AC"), 2, Encoded(QStringConverter::Utf16BE, kForeign)},
        {"UTF-8 without mark", Encoded(QStringConverter::Utf8, kForeign + kSettings),
         QStringLiteral("\u00C9CLAIR \u20AC"), 2, Encoded(QStringConverter::Utf8, kForeign)},
        // Written by a system with an 8-bit code page: not UTF-8, so read byte for byte.
        {"Latin-1 without mark",
         "[Tools]\r\nEditor=vi \xE9\r\n[Settings]\r\nFirmwareName1=\xC9"
         "CLAIR\r\n",
         QStringLiteral("\u00C9CLAIR"), 0, "[Tools]\r\nEditor=vi \xE9\r\n"},
        {"binary junk", junk, QStringLiteral("RETRO-GO"), 0, {}},
        {"junk inside the section",
         "[Settings]\r\n" + junk + "\r\nFirmwareName1=after junk\r\n",
         QStringLiteral("after junk"),
         0,
         {}},
        {"zero bytes", Literal("[Settings]\r\nFirmwareName1=A\0B\r\n[Tools]\r\nx=\0\r\n"),
         QString::fromLatin1("A\0B", 3), 0,
         "[Tools]\r\nx=\r\n"},  // a zero byte at a line's end is trimmed like a blank
        {"missing section", "[Other]\r\nFirmwareName1=not ours\r\n", QStringLiteral("RETRO-GO"), 0,
         "[Other]\r\nFirmwareName1=not ours\r\n"},
        {"duplicate keys and sections",
         "[Settings]\r\nFirmwareName1=one\r\nresetmode=1\r\n[SETTINGS]\r\nFirmwareName1=two\r\nFIRMWARENAME1=three\r\n",
         QStringLiteral("three"), 0, "[Settings]\r\nFirmwareName1=one\r\nresetmode=1\r\n"},
        {"empty", "", QStringLiteral("RETRO-GO"), 0, {}},
        {"reset mode out of range", "[Settings]\r\nResetMode=7\r\n", QStringLiteral("RETRO-GO"), -1, {}},
        {"long lines", "[Settings]\r\nFirmwareName1=" + QByteArray(1000, 'N') + "\r\n", QString(1000, u'N'), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowTest test;
        WriteBytes(test.SettingsFile(), c.content);
        test.ShownWindow();
        const QStringList shown = Shown(test);
        EXPECT_EQ(test.Edit("EditFirmwareName1").text(), c.firmwareName1);
        EXPECT_EQ(test.Control<QComboBox>("ComboBoxResetMode").currentIndex(), c.resetMode);
        EXPECT_TRUE(test.Window().close());
        EXPECT_TRUE(test.modals.boxes.empty());

        const QByteArray saved = ReadBytes(test.SettingsFile());
        EXPECT_TRUE(saved.contains(c.kept)) << saved.toHex(' ').toStdString();
        if (c.content.startsWith("\xEF\xBB\xBF") || c.content.startsWith("\xFF\xFE") ||
            c.content.startsWith("\xFE\xFF")) {
            EXPECT_EQ(saved.left(2), c.content.left(2)) << "the byte-order mark stays";
        }
        test.ForgetWindow();
        test.ShownWindow();
        EXPECT_EQ(Shown(test), shown);
        EXPECT_TRUE(test.Window().close());
        EXPECT_EQ(ReadBytes(test.SettingsFile()), saved) << "a second save changes nothing";
    }
}

// A folder where the file should be: nothing is filled, and the window stays open as long
// as the save fails.
TEST(SettingsSweep, UnreadableFileIsReportedAndKeepsTheWindowOpen) {
    WindowTest test;
    ASSERT_TRUE(QDir(test.Folder()).mkdir(QStringLiteral("quillmark.ini")));
    test.ShownWindow();
    ASSERT_EQ(test.modals.boxes.size(), 1u);
    EXPECT_TRUE(test.modals.boxes[0].text.contains(test.SettingsFile())) << test.modals.boxes[0].text.toStdString();
    EXPECT_EQ(test.Edit("EditFirmwareName1").text(), QString()) << "no control is filled";
    EXPECT_FALSE(test.Window().close());
    EXPECT_EQ(test.modals.boxes.size(), 2u);
    EXPECT_TRUE(test.Window().isVisible());
}

// A named pipe where the file should be: neither the read nor the write waits for it.
TEST(SettingsSweep, NamedPipeNeitherHangsTheOpenNorTheClose) {
    WindowTest test;
    ASSERT_EQ(::mkfifo(test.SettingsFile().toLocal8Bit().constData(), 0600), 0);
    ::alarm(30);  // a hang ends the test program instead of the whole test run
    test.ShownWindow();
    // Without a reader the pipe takes nothing: the save fails at once and the pipe stays.
    EXPECT_FALSE(test.Window().close());
    ::alarm(0);
    ASSERT_EQ(test.modals.boxes.size(), 1u);
    EXPECT_EQ(test.modals.boxes[0].text.toStdString(),
              "Cannot create file \"" + test.SettingsFile().toStdString() +
                  "\". No such device or address.\n\nClose the window again to close it without saving the settings.");
    struct stat status {};
    ASSERT_EQ(::stat(test.SettingsFile().toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
