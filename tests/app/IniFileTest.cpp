// The settings file's INI reader and writer: line rules, lookups, writing back, the
// integer rule and the encodings.
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "AppTestSupport.h"
#include "Error.h"
#include "IniFile.h"
#include "TextFileEncoding.h"

namespace {

// Several texts below spell the header as settings or SETTINGS, so a lookup through this name also
// checks that section names match without regard to case.
const QString kSection = QStringLiteral("Settings");

TEST(IniFile, ReadsByTheLineRules) {
    // Lines end in lone CR, lone LF and CRLF by turns. A reader that knew just one of them would
    // join neighbouring lines and fail the lookups below.
    const IniFile file = IniFile::FromText(QStringLiteral(
        "Orphan=dropped before any section\r"
        "[ settings ]\n"
        "  FirmwareName1 \t=  RETRO-GO  \r\n"
        "\r\n"
        "FileOutput=first\r"
        "fileoutput=last one wins\n"
        "FileSystemSize1=\n"
        "BareLine\n"
        "Path=C:\\a=b\n"
        "; FileInput=commented out\n"));
    // Blanks and tabs around both key and value are dropped, and the key matches in any case.
    EXPECT_EQ(file.ReadString(kSection, "FIRMWARENAME1"), "RETRO-GO");
    // Of two lines with the same key in one section, the later counts, even when its spelling
    // differs.
    EXPECT_EQ(file.ReadString(kSection, "FileOutput"), "last one wins");
    EXPECT_EQ(file.ReadString(kSection, "FileSystemSize1"), QString(""));
    // The first equals sign splits the line; a further one belongs to the value.
    EXPECT_EQ(file.ReadString(kSection, "Path"), "C:\\a=b");
    EXPECT_EQ(file.ReadString(kSection, "FileInput"), std::nullopt);
    EXPECT_EQ(file.ReadString(kSection, "BareLine"), std::nullopt);
    EXPECT_EQ(file.ReadString(kSection, "Orphan"), std::nullopt);
    EXPECT_EQ(file.ReadString(kSection, "FileInput", "default"), "default");
    // The default stands in for a missing key, not for a key whose value is empty.
    EXPECT_EQ(file.ReadString(kSection, "FileSystemSize1", "default"), "") << "empty is not missing";
}

TEST(IniFile, ReadsTheLastSectionOfAName) {
    const IniFile file = IniFile::FromText(QStringLiteral(
        "[Settings]\nFirmwareName1=first section\n[Other]\nFileInput=other section\n"
        "[SETTINGS]\nFileInput=last section\n"));
    EXPECT_EQ(file.ReadString(kSection, "FileInput"), "last section");
    // Sections of the same name are not merged: the last one hides the whole first one, so a key
    // found just there counts as missing.
    EXPECT_EQ(file.ReadString(kSection, "FirmwareName1"), std::nullopt);
}

TEST(IniFile, WritesBackEverythingButCommentsWithReplacedLinesInPlace) {
    IniFile file = IniFile::FromText(QStringLiteral(
        "; a comment\r\n[first]\r\nkeep=1\r\nBare\r\n[settings]\r\nfileoutput=old\r\nForeign=kept\r\n"
        "FILEOUTPUT=older\r\n[first]\r\nsecond=occurrence\r\n"));
    // The key occurs twice. The later line, the one a read returns, is replaced and takes the
    // caller's spelling, while the earlier fileoutput=old stays.
    file.WriteString(kSection, "FileOutput", "new");
    file.WriteString(kSection, "FileInput", "appended");
    // A section that does not exist yet is created behind the others.
    file.WriteInteger("Fresh", "ResetMode", -1);
    // Sections keep their order and a blank line follows each. The two [first] sections stay
    // apart, and the line without an equals sign survives.
    EXPECT_EQ(file.ToText(), QStringLiteral("[first]\r\nkeep=1\r\nBare\r\n\r\n"
                                            "[settings]\r\nfileoutput=old\r\nForeign=kept\r\nFileOutput=new\r\n"
                                            "FileInput=appended\r\n\r\n"
                                            "[first]\r\nsecond=occurrence\r\n\r\n"
                                            "[Fresh]\r\nResetMode=-1\r\n\r\n"));
}

TEST(IniFile, ReadsIntegersByTheIntegerRule) {
    // An optional single sign is followed by decimal digits or by hex digits behind 0x, $ or x.
    // Hex may fill all 32 bits and wraps to negative, so $FFFFFFFF gives -1, while decimal
    // 2147483648 is one too large and gives nothing. $100000000 needs 33 bits and is refused as
    // well.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"2", 2},           {"+2", 2},           {"-1", -1},          {"0x2", 2},
        {"0X1f", 31},       {"$10", 16},         {"x10", 16},         {"X10", 16},
        {"-$10", -16},      {"-0x10", -16},      {"$FFFFFFFF", -1},   {"0x80000000", INT32_MIN},
        {"2147483647", INT32_MAX},               {"-2147483648", INT32_MIN},
        {"2147483648", {}}, {"$100000000", {}},  {"abc", {}},         {"", {}},
        {"0x", {}},         {"$", {}},           {"1 2", {}},         {"12a", {}},
        {"+", {}},          {"--1", {}},         {"0xg", {}},         {"1.5", {}},
    };
    for (const auto& entry : cases) EXPECT_EQ(ParseIniInteger(entry.text), entry.value) << entry.text;

    const IniFile file = IniFile::FromText(QStringLiteral("[Settings]\r\nResetMode=abc\r\nFormWidth=0x300\r\n"));
    // A value that is no integer falls back to the default just as a missing key does.
    EXPECT_EQ(file.ReadInteger(kSection, "ResetMode", 0), 0);
    EXPECT_EQ(file.ReadInteger(kSection, "FormWidth", 558), 0x300);
    EXPECT_EQ(file.ReadInteger(kSection, "FormHeight", 371), 371);
}

// The encoder writes no byte order mark by default, so callers put it in front themselves.
// Returning a QByteArray completes the conversion while the encoder still exists.
QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    return encoder(text);
}

TEST(IniFile, FilesWithAByteOrderMarkAreRewrittenByteForByte) {
    // Already in the layout that ToText produces, with CRLF and a closing blank line; any other
    // layout would change on saving and break the byte comparison.
    const QString canonical = QStringLiteral("[Settings]\r\nFirmwareName1=R\u00C9TRO-\u20AC\r\nResetMode=2\r\n\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + Encoded(QStringConverter::Utf8, canonical)},
        {"UTF-16LE", QByteArray("\xFF\xFE") + Encoded(QStringConverter::Utf16LE, canonical)},
        {"UTF-16BE", QByteArray("\xFE\xFF") + Encoded(QStringConverter::Utf16BE, canonical)},
        {"8-bit ASCII", QByteArray("[Settings]\r\nFirmwareName1=RETRO-GO\r\n\r\n")},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath("quillmark.ini");
    for (const auto& entry : files) {
        WriteBytes(path, entry.bytes);
        IniFile file = IniFile::Load(path);
        // The ASCII entry has no ResetMode, so there the default supplies the 2.
        EXPECT_EQ(file.ReadInteger(kSection, "ResetMode", 2), 2) << entry.name;
        // Save is told only the path, so the encoding and its mark have to travel inside the
        // object from Load.
        file.Save(path);
        EXPECT_EQ(ReadBytes(path), entry.bytes) << entry.name;
    }
    // Equal bytes could also come from a wrong decoding undone on saving, so the decoded text of
    // the UTF-16LE entry is checked too.
    WriteBytes(path, files[1].bytes);
    EXPECT_EQ(IniFile::Load(path).ReadString(kSection, "FirmwareName1"), QStringLiteral("R\u00C9TRO-\u20AC"));
}

TEST(IniFile, MissingFileIsEmptyAndUnreadableFileNamesItself) {
    QTemporaryDir folder;
    const QString path = folder.filePath("quillmark.ini");
    EXPECT_EQ(IniFile::Load(path).ToText(), QString());

    // Opening a folder as a file fails for root too, which a missing read permission would not
    // ensure.
    QDir(folder.path()).mkdir("quillmark.ini");  // a folder where the file should be
    try {
        IniFile::Load(path);
        FAIL() << "a folder was read as a settings file";
    } catch (const quillmark::Error& error) {
        EXPECT_NE(std::string(error.what()).find("\"" + path.toStdString() + "\""), std::string::npos) << error.what();
    }
}

#ifndef _WIN32
// Root may write any file, so the refusal is checked by a child without that privilege.
TEST(IniFile, ReadOnlyFileIsRefusedAndKeepsItsContent) {
    QTemporaryDir folder;
    // A temporary folder is private to its owner, but the child may run as another user. Since it
    // may also write in the folder, a save that swapped in a new file would succeed and be caught
    // as exit code 1.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString path = folder.filePath("quillmark.ini");
    WriteBytes(path, "[Settings]\r\nFileInput=old\r\n\r\n");
    // Reading stays allowed so that Load succeeds and the refusal comes from Save.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);

    // Giving up root cannot be undone, so a child does it. It leaves through _exit on each path,
    // so that it neither runs the remaining tests nor deletes the folder the parent still needs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Become nobody: group first, then user, so no root group remains.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        try {
            IniFile file = IniFile::Load(path);
            file.WriteString(kSection, "FileInput", "new");
            file.Save(path);
            _exit(1);
        } catch (const quillmark::Error& error) {
            const std::string expected = "Cannot create file \"" + path.toStdString() + "\". Permission denied";
            _exit(error.what() == expected ? 0 : 2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved anyway, 2: another message, 3: no unprivileged user";
    // The old content must be intact, so the refusal has to come before the file is truncated.
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nFileInput=old\r\n\r\n");
}
#endif

}  // namespace
