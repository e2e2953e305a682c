// The settings file's INI reader and writer: line rules, lookups, writing back, the
// integer rule and the encodings.
#include <gtest/gtest.h>

#include <filesystem>

#include "Error.h"
#include "FormPaths.h"
#include "IniFile.h"
#include "TestSupport.h"
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

using test::Bytes;

const std::string kSection = "Settings";

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The lines end in a lone CR, a lone LF and CR LF, and each must count as a line end. The header
// has blanks and a lower-case name, yet a lookup of "Settings" must find it.
TEST(IniFile, ReadsByTheLineRules) {
    const IniFile file = IniFile::FromText(
        "Orphan=dropped before any section\r"
        "[ settings ]\n"
        "  FirmwareName1 \t=  RETRO-GO  \r\n"
        "\r\n"
        "FileOutput=first\r"
        "fileoutput=last one wins\n"
        "FileSystemSize1=\n"
        "BareLine\n"
        "Path=C:\\a=b\n"
        "; FileInput=commented out\n");
    EXPECT_EQ(file.ReadString(kSection, "FIRMWARENAME1"), "RETRO-GO");
    // The key stands twice in different letter case; the later line gives the value.
    EXPECT_EQ(file.ReadString(kSection, "FileOutput"), "last one wins");
    EXPECT_EQ(file.ReadString(kSection, "FileSystemSize1"), std::string(""));
    // Only the first "=" splits the line, so the second one stays in the value.
    EXPECT_EQ(file.ReadString(kSection, "Path"), "C:\\a=b");
    EXPECT_EQ(file.ReadString(kSection, "FileInput"), std::nullopt);
    // A line without "=" gives its key no value: it reads as missing, unlike FileSystemSize1,
    // which reads as empty.
    EXPECT_EQ(file.ReadString(kSection, "BareLine"), std::nullopt);
    EXPECT_EQ(file.ReadString(kSection, "Orphan"), std::nullopt);
    EXPECT_EQ(file.ReadString(kSection, "FileInput", "default"), "default");
    EXPECT_EQ(file.ReadString(kSection, "FileSystemSize1", "default"), "") << "empty is not missing";
}

TEST(IniFile, ReadsTheLastSectionOfAName) {
    const IniFile file = IniFile::FromText(
        "[Settings]\nFirmwareName1=first section\n[Other]\nFileInput=other section\n"
        "[SETTINGS]\nFileInput=last section\n");
    EXPECT_EQ(file.ReadString(kSection, "FileInput"), "last section");
    // Sections of one name are not merged for a lookup: the first [Settings] has this key, but
    // only [SETTINGS] is searched.
    EXPECT_EQ(file.ReadString(kSection, "FirmwareName1"), std::nullopt);
}

TEST(IniFile, WritesBackEverythingButCommentsWithReplacedLinesInPlace) {
    // Both [first] sections must stay apart and in their places, and the comment line goes. Of the
    // two FileOutput lines only the last, the one that a read would find, is replaced, under the
    // spelling given to WriteString. A new key goes to the end of its section, a new section to
    // the end of the file, and a blank line follows each section.
    IniFile file = IniFile::FromText(
        "; a comment\r\n[first]\r\nkeep=1\r\nBare\r\n[settings]\r\nfileoutput=old\r\nForeign=kept\r\n"
        "FILEOUTPUT=older\r\n[first]\r\nsecond=occurrence\r\n");
    file.WriteString(kSection, "FileOutput", "new");
    file.WriteString(kSection, "FileInput", "appended");
    file.WriteInteger("Fresh", "ResetMode", -1);
    EXPECT_EQ(file.ToText(),
              "[first]\r\nkeep=1\r\nBare\r\n\r\n"
              "[settings]\r\nfileoutput=old\r\nForeign=kept\r\nFileOutput=new\r\n"
              "FileInput=appended\r\n\r\n"
              "[first]\r\nsecond=occurrence\r\n\r\n"
              "[Fresh]\r\nResetMode=-1\r\n\r\n");
}

TEST(IniFile, ReadsIntegersByTheIntegerRule) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"2", 2},
        {"+2", 2},
        {"-1", -1},
        {"0x2", 2},
        {"0X1f", 31},
        {"$10", 16},
        {"x10", 16},
        {"X10", 16},
        {"-$10", -16},
        {"-0x10", -16},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"$100000000", {}},
        {"abc", {}},
        {"", {}},
        {"0x", {}},
        {"$", {}},
        {"1 2", {}},
        {"12a", {}},
        {"+", {}},
        {"--1", {}},
        {"0xg", {}},
        {"1.5", {}},
    };
    for (const auto& entry : cases) EXPECT_EQ(ParseIniInteger(entry.text), entry.value) << entry.text;

    const IniFile file = IniFile::FromText("[Settings]\r\nResetMode=abc\r\nFormWidth=0x300\r\n");
    EXPECT_EQ(file.ReadInteger(kSection, "ResetMode", 0), 0);
    EXPECT_EQ(file.ReadInteger(kSection, "FormWidth", 558), 0x300);
    EXPECT_EQ(file.ReadInteger(kSection, "FormHeight", 371), 371);
}

// Gives the text as UTF-16 bytes behind a byte order mark. The literal already holds a character
// beyond U+FFFF as two units, so each unit is written by itself: U+20AC becomes AC 20 in
// little-endian order and 20 AC in big-endian order.
Bytes Utf16(std::u16string_view text, bool bigEndian) {
    Bytes bytes = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (const char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

TEST(IniFile, FilesWithAByteOrderMarkAreRewrittenByteForByte) {
    const std::string canonical = "[Settings]\r\nFirmwareName1=R\u00C9TRO-\u20AC \U0001F600\r\nResetMode=2\r\n\r\n";
    const std::u16string canonical16 =
        u"[Settings]\r\nFirmwareName1=R\u00C9TRO-\u20AC \U0001F600\r\nResetMode=2\r\n\r\n";
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"UTF-8", BytesOf("\xEF\xBB\xBF" + canonical)},
        {"UTF-16LE", Utf16(canonical16, false)},
        {"UTF-16BE", Utf16(canonical16, true)},
        {"8-bit ASCII", BytesOf("[Settings]\r\nFirmwareName1=RETRO-GO\r\n\r\n")},
    };
    const test::TempFolder folder;
    const std::string path = folder.File("quillmark.ini");
    for (const auto& entry : files) {
        test::WriteBytes(path, entry.bytes);
        IniFile file = IniFile::Load(path);
        EXPECT_EQ(file.ReadInteger(kSection, "ResetMode", 2), 2) << entry.name;
        file.Save(path);
        EXPECT_EQ(test::ReadBytes(path), entry.bytes) << entry.name;
    }
    test::WriteBytes(path, files[1].bytes);
    EXPECT_EQ(IniFile::Load(path).ReadString(kSection, "FirmwareName1"), "R\u00C9TRO-\u20AC \U0001F600");
}

// A file of another system's code page keeps its bytes, and a character that the file's
// encoding lacks turns the whole file into UTF-8 with a mark instead of being lost.
TEST(IniFile, NoCharacterIsLostOnSave) {
#ifndef _WIN32
    // The system encoding of a UTF-8 locale cannot read the Windows-1252 bytes.
    const test::ScopedLocale utf8("C.UTF-8");
#endif
    const test::TempFolder folder;
    const std::string path = folder.File("quillmark.ini");
    // 0xE9 before "t" is not valid UTF-8, and 0x81 has no character in Windows-1252, yet it must
    // survive as U+0081. A hex escape takes in every hexadecimal digit after it, so a letter from
    // a to f right behind one would change the byte.
    const Bytes windows1252 = BytesOf("[Settings]\r\nFirmwareName1=\x80uro \xE9t\xE9 \x81\r\n\r\n");
    test::WriteBytes(path, windows1252);
    IniFile file = IniFile::Load(path);
#ifndef _WIN32
    EXPECT_EQ(file.ReadString(kSection, "FirmwareName1"), "\u20ACuro \u00E9t\u00E9 \u0081");
#endif
    file.Save(path);
    EXPECT_EQ(test::ReadBytes(path), windows1252) << "read and written back unchanged";

    file.WriteString(kSection, "FirmwareName2", "\u20ACuro");
    file.Save(path);
#ifndef _WIN32
    EXPECT_EQ(test::ReadBytes(path), BytesOf("[Settings]\r\nFirmwareName1=\x80uro \xE9t\xE9 \x81\r\n"
                                             "FirmwareName2=\x80uro\r\n\r\n"))
        << "a character of the file's code page stays in it";
#endif
    // Windows-1252 has neither U+0416 nor U+1F600, so this save must change the encoding.
    // FirmwareName1 was read from the old bytes and has to read the same afterwards.
    file.WriteString(kSection, "FirmwareName2", "\u20ACuro \u0416 \U0001F600");
    file.Save(path);
    const IniFile again = IniFile::Load(path);
    EXPECT_EQ(again.ReadString(kSection, "FirmwareName2"), "\u20ACuro \u0416 \U0001F600");
    EXPECT_EQ(again.ReadString(kSection, "FirmwareName1"), file.ReadString(kSection, "FirmwareName1"));
    const Bytes saved = test::ReadBytes(path);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 3), (Bytes{0xEF, 0xBB, 0xBF}));
}

TEST(IniFile, MissingFileIsEmptyAndUnreadableFileNamesItself) {
    const test::TempFolder folder;
    const std::string path = folder.File("quillmark.ini");
    // A missing file is no error; it loads as a file without sections.
    EXPECT_EQ(IniFile::Load(path).ToText(), "");

    std::filesystem::create_directory(PathFromUtf8(path));  // a folder where the file should be
    // Only the quoted path is looked for, so the rest of the message may vary.
    EXPECT_NE(test::MessageOf([&] { IniFile::Load(path); }).find("\"" + path + "\""), std::string::npos);
}

#ifndef _WIN32
// Root may write any file, so the refusal is checked by a child without that privilege.
TEST(IniFile, ReadOnlyFileIsRefusedAndKeepsItsContent) {
    const test::TempFolder folder;
    // The child may run as another user and must still reach the file. As the folder allows
    // writing, the refusal has to come from the file's own permissions.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
    const std::string path = folder.File("quillmark.ini");
    const Bytes content = BytesOf("[Settings]\r\nFileInput=old\r\n\r\n");
    test::WriteBytes(path, content);
    // The owner's right serves a run as an ordinary user, the others' right a child that has
    // become nobody; Load must succeed in both cases.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The order matters also because a process that has given up root may no longer change its
    // groups. An ordinary user skips all three calls.
    if (child == 0) {
        // Become nobody: group first, then user, so no root group remains.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string message = test::MessageOf([&] {
            IniFile file = IniFile::Load(path);
            file.WriteString(kSection, "FileInput", "new");
            file.Save(path);
        });
        // Leaving by _exit keeps the child from returning into the test runner and from running
        // the destructors of the locals it shares by copy with the parent.
        _exit(message == "Cannot create file \"" + path + "\". Permission denied" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: saved anyway or another message, 3: no unprivileged user";
    // An open that emptied the file before failing would show here.
    EXPECT_EQ(test::ReadBytes(path), content);
}
#endif

}  // namespace
}  // namespace quillmark
