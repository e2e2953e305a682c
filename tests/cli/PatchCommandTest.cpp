// quillmark-cli patch, end to end with the real payload and the synthetic stock image.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliRunner.h"
#include "Crc32.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "TestSupport.h"
#ifndef _WIN32
#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

using test::Bytes;
using test::RunCliWith;
using test::WordAt;

// Patches a synthetic stock dump in a temporary folder and checks the image written, the report
// and what is left in the folder. Patch runs the command and returns its raw result; PatchOkRows
// adds the checks of a successful run and cuts the rows out of the summary; PatchOk builds on it
// and returns the bytes of the output. The free functions below then read single rows and names
// out of these bytes. A refused patch has to leave no output file, whereas areas that merely
// collide are written and reported as warnings.
constexpr std::size_t kPayloadOffset = 0x1A000;

class PatchCommandTest : public testing::Test {
protected:
    PatchCommandTest() { test::WriteBytes(FInput, test::StockImage()); }

    test::CliResult Patch(std::vector<std::string> options) {
        options.insert(options.begin(), {"patch", FInput, FOutput});
        return RunCliWith(options);
    }

    Bytes PatchOk(const std::vector<std::string>& options) {
        PatchOkRows(options);
        return test::ReadBytes(FOutput);
    }

    // Patches and gives the rows its summary lists.
    std::string PatchOkRows(const std::vector<std::string>& options) {
        const auto result = Patch(options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        const std::string head = "PATCH ...\n\nDONE\n\nWrote " + FOutput + " (131072 bytes, CRC-32 ";
        EXPECT_EQ(result.Out.rfind(head, 0), 0u) << result.Out;
        const std::size_t rows = result.Out.find('\n', head.size()) + 1;
        return result.Out.substr(rows, result.Out.find("\n\n", rows) - rows + 1);
    }

    test::TempFolder FFolder;
    std::string FInput = FFolder.File("stock.bin");
    std::string FOutput = FFolder.File("patched.bin");
};

// The warning for a file system area above the stock device's 1 MB external flash chip.
const std::string kNeedsALargerChip =
    " lies past the first 1 MB of the external flash, all that the stock device's chip (JEDEC ID C2 25 34) holds: it "
    "needs a larger chip";

// The warnings that follow the flash map, but those of areas above the stock device's chip.
std::string CollisionWarnings(const std::string& out) {
    std::string warnings;
    for (std::size_t at = out.find("Warning: "); at != std::string::npos; at = out.find("Warning: ", at + 1)) {
        const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
        if (line.find(kNeedsALargerChip) == std::string::npos) warnings += line;
    }
    return warnings;
}

std::uint32_t PayloadEnd() { return static_cast<std::uint32_t>(0x0801A000 + HomebrewMenuPayload().size()); }
std::uint32_t FirmwareAddr(const Bytes& image, int row) { return WordAt(image, kPayloadOffset + 0x64 + 8 * (row - 1)); }
std::uint32_t FirmwareNameAddr(const Bytes& image, int row) {
    return WordAt(image, kPayloadOffset + 0x68 + 8 * (row - 1));
}
std::uint32_t FileSystemAddr(const Bytes& image, int row) {
    return WordAt(image, kPayloadOffset + 0x44 + 8 * (row - 1));
}

std::string TextAt(const Bytes& image, std::uint32_t address) {
    std::string text;
    // Turns a flash address into a file offset. at() throws when a name has no terminator, so the
    // loop cannot run past the image.
    for (std::size_t i = address - 0x08000000; image.at(i) != 0; ++i) text += static_cast<char>(image[i]);
    return text;
}

TEST_F(PatchCommandTest, FirstStartRowsWithTheRealPayload) {
    const Bytes image = PatchOk({});
    const auto payload = HomebrewMenuPayload();
    // The payload begins at 0801A000; the set bit 0 marks Thumb code, which the core needs in a
    // reset address.
    EXPECT_EQ(WordAt(image, 4), 0x0801A001u);
    // This word in front of the block repeats the address of file system 1; a later test clears
    // both.
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x0C), 0x90100000u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x44), 0x90100000u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x48), 0x00F00000u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x4C), 0x08100000u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x50), 0x00040000u);
    EXPECT_EQ(FirmwareAddr(image, 1), 0x08020000u);
    EXPECT_EQ(FirmwareNameAddr(image, 1), PayloadEnd());
    EXPECT_EQ(TextAt(image, PayloadEnd()), "RETRO-GO");
    // The code behind the configuration block is the payload's, byte for byte.
    EXPECT_TRUE(std::equal(payload.begin() + 0x84, payload.end(), image.begin() + kPayloadOffset + 0x84));
    // Bytes 0x00 to 0x0B stay those of the payload as well. The patch changes the word at 0x0C
    // that follows them.
    EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 0x0C, image.begin() + kPayloadOffset));
}

// The summary lists the rows as info does; the first-start rows are:
constexpr const char* kFirstStartRows =
    "FILE SYSTEM 1      90100000 # 15 MB\n"
    "FILE SYSTEM 2      08100000 # 256 KB\n"
    "FILE SYSTEM 3      -\n"
    "FILE SYSTEM 4      -\n"
    "FIRMWARE 1         08020000 # RETRO-GO\n"
    "FIRMWARE 2         -\n"
    "FIRMWARE 3         -\n"
    "FIRMWARE 4         -\n";

std::string Replaced(std::string rows, const std::string& from, const std::string& to) {
    // Changes the first match only. A text that is not in the rows makes replace throw, so a
    // mistyped case cannot pass unnoticed.
    return rows.replace(rows.find(from), from.size(), to);
}

TEST_F(PatchCommandTest, EachOptionReplacesOnlyItsOwnField) {
    const std::string rows = kFirstStartRows;
    const struct {
        std::vector<std::string> Options;
        std::string Rows;
    } cases[] = {
        {{}, rows},
        {{"--fw1-name", "MY FW"}, Replaced(rows, "RETRO-GO", "MY FW")},
        {{"--fw1-addr=08030000"}, Replaced(rows, "08020000", "08030000")},
        {{"--fs2-size", "128 KB"}, Replaced(rows, "256 KB", "128 KB")},
        {{"--fs1-addr", "90200000"}, Replaced(rows, "90100000 # 15 MB", "90200000 # 15 MB")},
        {{"--fw1-name", ""}, Replaced(rows, "RETRO-GO", "?")},
        {{"--fw1-addr", ""}, Replaced(rows, "08020000 # RETRO-GO", "-")},
        {{"--fs2-addr", "", "--fs2-size="}, Replaced(rows, "08100000 # 256 KB", "-")},
        {{"--fw2-addr", "08100000"}, Replaced(rows, "FIRMWARE 2         -", "FIRMWARE 2         08100000 # ?")},
        {{"--fw2-addr", "08100000", "--fw2-name", "B"},
         Replaced(rows, "FIRMWARE 2         -", "FIRMWARE 2         08100000 # B")},
    };
    for (const auto& c : cases) {
        std::string shown = "(none)";
        for (const auto& option : c.Options) shown += " " + option;
        SCOPED_TRACE(shown);
        EXPECT_EQ(PatchOkRows(c.Options), c.Rows);
    }
}

// A file system row with one field left empty is a wrong command line naming the row and
// the option; an area that ends outside the windows fails as the patch does.
TEST_F(PatchCommandTest, AFieldLeftEmptyBesideAGivenOneIsRefusedNamingItsRow) {
    const auto usage = [](const std::string& problem) {
        return "quillmark-cli patch: " + problem + " (see quillmark-cli patch --help)\n";
    };
    const struct {
        std::vector<std::string> Options;
        int Status;
        std::string Err;
    } cases[] = {
        {{"--fs1-size", ""}, 2, usage("file system 1 has the address \"90100000\" but no size: give --fs1-size")},
        {{"--fs3-addr", "90100000"},
         2,
         usage("file system 3 has the address \"90100000\" but no size: give --fs3-size")},
        {{"--fs4-size", "1 MB"}, 2, usage("file system 4 has the size \"1 MB\" but no address: give --fs4-addr")},
        {{"--fs2-size", "257 KB"}, 1, "081403FF is not a valid file system address\n"},
    };
    for (const auto& c : cases) {
        const auto result = Patch(c.Options);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_FALSE(std::filesystem::exists(FOutput));
    }
}

#ifndef _WIN32  // a POSIX shell runs the program
// Rows the patch would drop or the device could not use, and names the locale cannot
// encode, run as a user runs the tool: a name without its address is a wrong command
// line; an empty area, an area wrapping past 4 GB and such a name fail.
TEST_F(PatchCommandTest, RowsThatWouldBeDroppedOrCannotBeHeldAreRefused) {
    const std::string usage = " (see quillmark-cli patch --help)\n";
    const struct {
        std::string Arguments;
        int Status;
        std::string Err;
    } cases[] = {
        {"--fw2-name X", 2,
         "quillmark-cli patch: firmware 2 has the name \"X\" but no address: give --fw2-addr" + usage},
        {"--fw1-addr '' --fw1-name 'MY FW'", 2,
         "quillmark-cli patch: firmware 1 has the name \"MY FW\" but no address: give --fw1-addr" + usage},
        {"--fs3-addr 08000004 --fs3-size '0 KB'", 1, "\"0 KB\" is not a valid file system size\n"},
        {"--fs3-addr 9FF00000 --fs3-size 68100000", 1,
         "The file system area from 9FF00000 of \"68100000\" runs past FFFFFFFF\n"},
        {"--fw1-name M\xC3\xBCller", 1,
         "The name of Firmware 1 holds \"\xC3\xBC\", which ANSI_X3.4-1968 cannot hold\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const auto result = test::RunShellCommand("LC_ALL= LANG=C " QUILLMARK_CLI " patch " + FInput + " " + FOutput +
                                                  " " + c.Arguments + " 2>&1 >/dev/null");
        EXPECT_TRUE(WIFEXITED(result.Status) && WEXITSTATUS(result.Status) == c.Status) << result.Status;
        EXPECT_EQ(result.Output, c.Err);
        EXPECT_FALSE(std::filesystem::exists(FOutput));
    }
    // Emptying a row's address drops the name it had at first start without a word.
    EXPECT_EQ(
        test::RunShellCommand(QUILLMARK_CLI " patch " + FInput + " " + FOutput + " --fw1-addr '' >/dev/null").Status,
        0);
}
#endif

// A name with a character that the name's encoding lacks (Windows-1252, the ANSI code
// page or the locale's) is refused, on every platform, not stored as "?".
TEST_F(PatchCommandTest, NameWithACharacterItsEncodingLacksIsRefused) {
    const auto result = Patch({"--fw1-name",
                               "\xC5\x81\xC3\xB3"
                               "d\xC5\xBA"});  // "Łódź"
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err.rfind("The name of Firmware 1 holds \"\xC5\x81\", which ", 0), 0u) << result.Err;
    EXPECT_FALSE(std::filesystem::exists(FOutput));
}

// Address options take an optional "0x", as the size options do.
TEST_F(PatchCommandTest, AddressOptionsTakeAnOptionalHexPrefix) {
    const Bytes image = PatchOk({"--fs3-addr", "0x90800000", "--fs3-size", "0x100000", "--fw2-addr", "0X08100000"});
    EXPECT_EQ(FileSystemAddr(image, 3), 0x90800000u);
    EXPECT_EQ(FirmwareAddr(image, 2), 0x08100000u);
    EXPECT_EQ(Patch({"--fw2-addr", "0x"}).Err, "\"0x\" is not a valid firmware address\n");
}

TEST_F(PatchCommandTest, NamesAreStoredInRowOrderBehindThePayload) {
    const Bytes stock = test::StockImage();
    const Bytes image = PatchOk({"--fw2-addr", "08100000", "--fw2-name", "MY FW", "--fs1-addr=", "--fs1-size="});
    EXPECT_EQ(FirmwareNameAddr(image, 1), PayloadEnd());
    // \"RETRO-GO\" takes 8 bytes and its terminator one, so the second name begins 9 bytes further
    // on.
    EXPECT_EQ(FirmwareNameAddr(image, 2), PayloadEnd() + 9);
    EXPECT_EQ(TextAt(image, PayloadEnd() + 9), "MY FW");
    EXPECT_EQ(FileSystemAddr(image, 1), 0u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x0C), 0u) << "the data word follows file system row 1";
    // Both names take 9 + 6 = 15 bytes. Subtracting 08000000 turns the address into an offset,
    // good for both images as they have the same length.
    const std::size_t end = PayloadEnd() + 15 - 0x08000000;
    EXPECT_TRUE(std::equal(image.begin() + end, image.end(), stock.begin() + end)) << "stock bytes behind the names";
}

TEST_F(PatchCommandTest, FailurePrintsTheMessageAndWritesNothing) {
    const auto result = Patch({"--fs2-size", "257 KB", "--fs2-addr", "08100000"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "081403FF is not a valid file system address\n");
    EXPECT_EQ(result.Out, "PATCH ...\n") << "the message appears once, on standard error";
    EXPECT_FALSE(std::filesystem::exists(FOutput));
    EXPECT_EQ(FFolder.Entries(), std::vector<std::string>{"stock.bin"});
}

// On a terminal (the pseudo-terminal of script(1)) both output streams land on one screen.
TEST_F(PatchCommandTest, OnATerminalTheMessageShowsOnce) {
    if (!test::TerminalAvailable()) GTEST_SKIP() << "no script(1)";
    const auto result = test::RunOnATerminal(QUILLMARK_CLI " patch " + FInput + " " + FOutput + " --fs2-size 257KB");
    EXPECT_EQ(result.Output, "PATCH ...\r\n081403FF is not a valid file system address\r\n");
}

#ifndef _WIN32  // links are followed on POSIX systems
TEST_F(PatchCommandTest, OutputLinkToAnotherFolderStaysALink) {
    test::TempFolder elsewhere;
    const std::string target = elsewhere.File("patched.bin");
    test::WriteBytes(target, Bytes(10, 0x5A));
    std::filesystem::create_symlink(target, FOutput);
    const Bytes image = PatchOk({});
    EXPECT_TRUE(std::filesystem::is_symlink(FOutput));
    EXPECT_EQ(test::ReadBytes(target), image);
    EXPECT_EQ(WordAt(image, 4), 0x0801A001u);
    EXPECT_EQ(elsewhere.Entries(), std::vector<std::string>{"patched.bin"});
    EXPECT_EQ(FFolder.Entries(), (std::vector<std::string>{"patched.bin", "stock.bin"}));
}
#endif

#ifndef _WIN32  // a shell with /dev/stdout
// The image goes to standard output, whatever that is, byte for byte; the report goes to
// standard error.
TEST_F(PatchCommandTest, StandardOutputTakesTheImage) {
    PatchOk({});
    const std::string patch =
        std::string(QUILLMARK_CLI) + " patch " + FInput + " /dev/stdout 2>" + FFolder.File("report");
    const std::string copy = FFolder.File("copy.bin");
    for (const std::string& command :
         {patch + " | cmp - " + FOutput, patch + " > " + copy + " && cmp " + copy + " " + FOutput}) {
        SCOPED_TRACE(command);
        const auto result = test::RunShellCommand(command);
        EXPECT_EQ(result.Status, 0) << result.Output;
        const Bytes report = test::ReadBytes(FFolder.File("report"));
        EXPECT_EQ(
            std::string(report.begin(), report.end()).rfind("PATCH ...\n\nDONE\n\nWrote /dev/stdout (131072 bytes", 0),
            0u);
    }
}

// Standard output redirected to a file is written where the shell left it: ">>" appends the
// image behind the lines already there, whether OUTPUT names /dev/stdout or the file itself.
TEST_F(PatchCommandTest, StandardOutputAppendingToAFileKeepsItsEarlierLines) {
    const Bytes image = PatchOk({});
    const std::string log = FFolder.File("app.log");
    for (const std::string& output : {std::string("/dev/stdout"), log}) {
        SCOPED_TRACE(output);
        test::WriteBytes(log, Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'});
        const auto result = test::RunShellCommand(std::string(QUILLMARK_CLI) + " patch " + FInput + " " + output +
                                                  " >> " + log + " 2>/dev/null");
        EXPECT_EQ(result.Status, 0);
        Bytes expected{'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'};
        expected.insert(expected.end(), image.begin(), image.end());
        EXPECT_EQ(test::ReadBytes(log), expected);
    }
}

// A pipe whose writer is slower than the reader is read to its end, not refused because
// nothing has arrived yet.
TEST_F(PatchCommandTest, SlowPipeAsInputIsReadToItsEnd) {
    const auto result = test::RunShellCommand("(sleep 0.3; cat " + FInput + ") | " + QUILLMARK_CLI +
                                              " patch /dev/stdin " + FOutput + " 2>&1");
    EXPECT_EQ(result.Status, 0) << result.Output;
    const Bytes piped = test::ReadBytes(FOutput);
    EXPECT_EQ(piped, PatchOk({}));
}

// A whole-bank dump is refused with a command that cuts the stock image out of it; run as
// the user would run it, the command gives a dump that patches.
TEST_F(PatchCommandTest, WholeBankDumpAdviceGivesAStockDump) {
    Bytes bank = test::StockImage();
    bank.resize(262144, 0xFF);
    test::WriteBytes(FFolder.File("bank.bin"), bank);
    const std::string inFolder = "cd '" + FFolder.File("") + "' && ";
    const auto refused = test::RunShellCommand(inFolder + QUILLMARK_CLI " patch bank.bin out.bin 2>&1");
    EXPECT_NE(refused.Status, 0);
    const std::string lead =
        "This file looks like a dump of more than the stock image (the first 131072 bytes are the stock image, the "
        "rest is erased flash): keep only its first 131072 bytes, for example with ";
    const std::string tail = " (DUMP: this file)\n";
    ASSERT_EQ(refused.Output.find("PATCH ...\nwrong firmware\n" + lead), 0u) << refused.Output;
    ASSERT_EQ(refused.Output.size() - refused.Output.rfind(tail), tail.size()) << refused.Output;
    std::string command = refused.Output.substr(refused.Output.find(lead) + lead.size());
    command.resize(command.size() - tail.size());
    command.replace(command.find("DUMP"), 4, "bank.bin");

    ASSERT_EQ(test::RunShellCommand(inFolder + command).Status, 0) << command;
    EXPECT_EQ(test::ReadBytes(FFolder.File("stock-128k.bin")), test::StockImage());
    EXPECT_EQ(test::RunShellCommand(inFolder + QUILLMARK_CLI " patch stock-128k.bin out.bin").Status, 0);
}

TEST_F(PatchCommandTest, OutputThatIsTheInputKeepsTheStockDump) {
    const auto result = RunCliWith({"patch", FInput, FInput});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find(" bytes, CRC-32 " + Hex8(StreamCrc32(test::ReadBytes(FInput))) +
                              ")\nThe stock dump is kept as \"" + FInput + ".stock\".\nFILE SYSTEM 1"),
              std::string::npos)
        << result.Out;
    EXPECT_EQ(test::ReadBytes(FInput + ".stock"), test::StockImage());
    EXPECT_EQ(FFolder.Entries(), (std::vector<std::string>{"stock.bin", "stock.bin.stock"}));
}
#endif

TEST_F(PatchCommandTest, RefusesAnythingButTheStockImageAndSaysWhatItIs) {
    const Bytes patched = PatchOk({});
    Bytes flipped = test::StockImage();
    flipped[100] ^= 0x01;
    const struct {
        Bytes Input;
        std::string Hint;
    } cases[] = {
        {patched, "This file looks like an already patched image: use the stock dump, not a patched image"},
        {flipped,
         "This file looks like a different or damaged image (a plausible vector table, another CRC-32): this tool "
         "supports only the image with CRC-32 EFAAEFE6; if the dump comes from a stock device, dump it again"},
        {Bytes(131072, 0xFF), "This file looks like a failed read (every byte is FF): dump again and check the wiring"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(FOutput);
        test::WriteBytes(FInput, c.Input);
        const auto result = Patch({});
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, "wrong firmware\n" + c.Hint + "\n");
        EXPECT_EQ(result.Out, "PATCH ...\n");
        EXPECT_FALSE(std::filesystem::exists(FOutput));
    }
}

// The first-start rows: bank 1 as the patch fills it, file system 2 fills bank 2, file
// system 1 sits above the stock firmware's megabyte of the external flash.
TEST_F(PatchCommandTest, SummaryMapsTheMemories) {
    const auto result = Patch({});
    ASSERT_EQ(result.Status, 0);
    const std::uint32_t end = PayloadEnd();
    const auto line = [](const std::string& range, const std::string& size, const std::string& label) {
        return "  " + range + std::string(19 - range.size(), ' ') + size + std::string(13 - size.size(), ' ') + label +
               "\n";
    };
    const std::string payloadSize = std::to_string(HomebrewMenuPayload().size()) + " bytes";
    const std::string freeSize = std::to_string(0x08020000 - (end + 9)) + " bytes";
    EXPECT_EQ(result.Out.substr(result.Out.find("\n\nINTERNAL FLASH BANK 1")),
              "\n\nINTERNAL FLASH BANK 1  08000000-0803FFFF\n" + line("08000000-08019FFF", "104 KB", "stock firmware") +
                  line("0801A000-" + Hex8(end - 1), payloadSize, "homebrew menu") +
                  line(Hex8(end) + "-" + Hex8(end + 8), "9 bytes", "names") +
                  line(Hex8(end + 9) + "-0801FFFF", freeSize, "free to the end of the image") +
                  line("08020000-0803FFFF", "128 KB", "firmware 1") + "\nINTERNAL FLASH BANK 2  08100000-0813FFFF\n" +
                  line("08100000-0813FFFF", "256 KB", "file system 2") +
                  "\nEXTERNAL FLASH         90000000-93FFFFFF\n" +
                  line("90000000-900FFFFF", "1 MB", "kept for the stock firmware") +
                  line("90100000-90FFFFFF", "15 MB", "file system 1") + line("91000000-93FFFFFF", "48 MB", "free") +
                  "Warning: File system 1 (90100000-90FFFFFF)" + kNeedsALargerChip + "\n");
}

// The stock device's external flash chip holds 1 MB, which the stock firmware keeps: each
// area above it needs a larger chip, and says so once, unless it runs past the largest.
TEST_F(PatchCommandTest, AreasBeyondTheStockChipNeedALargerOne) {
    const struct {
        std::vector<std::string> Options;
        std::string Warnings;
    } cases[] = {
        {{"--fs1-addr", "", "--fs1-size", ""}, ""},
        {{"--fs3-addr", "93F00000", "--fs3-size", "1 MB"},
         "Warning: File system 1 (90100000-90FFFFFF)" + kNeedsALargerChip +
             "\nWarning: File system 3 (93F00000-93FFFFFF)" + kNeedsALargerChip + "\n"},
        {{"--fs1-size", "64 MB"},
         "Warning: File system 1 (90100000-940FFFFF) runs past 93FFFFFF, the end of the largest external flash the "
         "menu supports (64 MB)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options[0] + " " + c.Options[1]);
        const auto result = Patch(c.Options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        const std::size_t first = result.Out.find("Warning: ");
        EXPECT_EQ(first == std::string::npos ? "" : result.Out.substr(first), c.Warnings);
    }
}

// Areas that collide are written as given, with a warning each.
TEST_F(PatchCommandTest, CollidingAreasAreWrittenWithWarnings) {
    const std::string menu = "the homebrew menu (0801A000-" + Hex8(PayloadEnd() - 1) + ")";
    const struct {
        std::vector<std::string> Options;
        std::vector<std::string> Warnings;
    } cases[] = {
        {{"--fs3-addr", "90800000", "--fs3-size", "1 MB"},
         {"File system 1 (90100000-90FFFFFF) and file system 3 (90800000-908FFFFF) overlap"}},
        {{"--fw2-addr", "08120000"}, {"Firmware 2 at 08120000 lies inside file system 2 (08100000-0813FFFF)"}},
        {{"--fs3-addr", "08010000", "--fs3-size", "32 KB"},
         {"File system 3 (08010000-08017FFF) overlaps the stock firmware (08000000-08019FFF)"}},
        {{"--fs3-addr", "0801A100", "--fs3-size", "1 KB"}, {"File system 3 (0801A100-0801A4FF) overlaps " + menu}},
        {{"--fs1-size", "64 MB"},
         {"File system 1 (90100000-940FFFFF) runs past 93FFFFFF, the end of the largest external flash the menu "
          "supports (64 MB)"}},
        {{"--fs3-addr", "98000000", "--fs3-size", "1 MB"},
         {"File system 3 (98000000-980FFFFF) runs past 93FFFFFF, the end of the largest external flash the menu "
          "supports (64 MB)"}},
        // A firmware row starts a program at its address: anywhere the patch placed something,
        // or where another row starts, it would start the wrong code.
        {{"--fw2-addr", "08000000"}, {"Firmware 2 at 08000000 lies inside the stock firmware (08000000-08019FFF)"}},
        {{"--fw2-addr", "0801A000"}, {"Firmware 2 at 0801A000 lies inside " + menu}},
        {{"--fw2-addr", Hex8(PayloadEnd())},
         {"Firmware 2 at " + Hex8(PayloadEnd()) + " lies inside the names (" + Hex8(PayloadEnd()) + "-" +
              Hex8(PayloadEnd() + 8) + ")",
          "Firmware 2 at " + Hex8(PayloadEnd()) +
              ": the core takes a vector table only at a multiple of 1024 "
              "bytes, such as " +
              Hex8(PayloadEnd() & ~0x3FFu) + " or " + Hex8((PayloadEnd() & ~0x3FFu) + 0x400)}},
        {{"--fw2-addr", "08020000"}, {"Firmware 2 at 08020000 lies inside firmware 1, which starts there too"}},
        {{"--fs3-addr", "0803F000", "--fs3-size", "773 KB"},
         {"File system 2 (08100000-0813FFFF) and file system 3 (0803F000-081003FF) overlap",
          "File system 3 (0803F000-081003FF) runs past 0803FFFF, the end of internal flash bank 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options[0] + " " + c.Options[1]);
        const auto result = Patch(c.Options);
        EXPECT_EQ(result.Status, 0);
        std::string warnings;
        for (const std::string& warning : c.Warnings) warnings += "Warning: " + warning + "\n";
        EXPECT_EQ(CollisionWarnings(result.Out), warnings);
        EXPECT_TRUE(std::filesystem::exists(FOutput));
    }
}

// A firmware row the device cannot use as meant is written with a warning: a vector table
// the core cannot take from its address, name characters without a glyph in the menu's font.
TEST_F(PatchCommandTest, FirmwareRowsTheDeviceCannotUseAsMeantAreWrittenWithWarnings) {
#ifndef _WIN32
    // Names are then stored in Windows-1252, as under an ANSI code page.
    const test::ScopedLocale utf8("C.UTF-8");
#endif
    const struct {
        std::vector<std::string> Options;
        std::string Warnings;
    } cases[] = {
        {{"--fw2-addr", "08030200"},
         "Warning: Firmware 2 at 08030200: the core takes a vector table only at a multiple of 1024 bytes, such as "
         "08030000 or 08030400\n"},
        {{"--fw2-addr", "08030400", "--fw2-name", "Caf\u00E9 No\u00EBl\t\u00E9"},
         "Warning: The name of firmware 2 holds characters that the device shows blank: \"\u00E9\", \"\u00EB\", "
         "byte 09\n"},
        {{"--fw2-addr", "08030400", "--fw2-name", "MY FW~1.0 {x}"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options.back());
        const auto result = Patch(c.Options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(CollisionWarnings(result.Out), c.Warnings);
    }
}

TEST_F(PatchCommandTest, OverlongNameIsRefusedWithTheBytesItLacks) {
    const std::string name(30000, 'N');  // longer than the room behind any payload
    const std::size_t free = 0x08020000 - PayloadEnd();
    const auto result = Patch({"--fw1-addr", "08020000", "--fw1-name", name});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "The firmware names do not fit in the image by " + std::to_string(30001 - free) +
                              " bytes: they take 30001 bytes, and " + std::to_string(free) +
                              " bytes are free behind the homebrew menu\n");
    EXPECT_FALSE(std::filesystem::exists(FOutput));
}

}  // namespace
}  // namespace quillmark
