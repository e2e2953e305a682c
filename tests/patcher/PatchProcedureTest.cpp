#include "PatchProcedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Error.h"
#include "TestSupport.h"
#ifndef _WIN32
#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::RecordingHost;
using test::TempFolder;
using test::WordAt;
using test::WriteBytes;

constexpr std::size_t kPayloadOffset = 0x1A000;
constexpr std::size_t kPayloadLength = 8732;  // the length of the payload built for the stock device
const Bytes kOldOutput(64, 0x5A);
// The first-start file system 1 lies above the 1 MB chip of the stock device.
const std::string kLargerChipNeeded =
    "File system 1 (90100000-90FFFFFF) lies past the first 1 MB of the external flash, all that the stock device's "
    "chip (JEDEC ID C2 25 34) holds: it needs a larger chip";

struct RunResult {
    std::string Message;  // empty on success
    // What the host was told, in order, each entry prefixed by its kind: "busy:", "log:" or
    // "info:".
    std::vector<std::string> Calls;
};

class PatchProcedureTest : public testing::Test {
protected:
    PatchProcedureTest() {
        WriteBytes(FInput, test::StockImage());
        WriteBytes(FOutput, kOldOutput);
        FFields.FileInput = FInput;
        FFields.FileOutput = FOutput;
    }

    // The first-start rows of the window.
    void UseDefaultRows() {
        FFields.FileSystemAddr = {"90100000", "08100000", "", ""};
        FFields.FileSystemSize = {"15 MB", "256 KB", "", ""};
        FFields.FirmwareAddr = {"08020000", "", "", ""};
        FFields.FirmwareName = {"RETRO-GO", "", "", ""};
    }

    RunResult RunPatch(const Bytes& payload = test::FakePayload(kPayloadLength)) {
        RecordingHost host;
        std::string message;
        try {
            RunPatchProcedure(FFields, payload, host);
        } catch (const Error& error) {
            message = error.what();
        }
        return {message, host.Calls};
    }

    Bytes Output() const { return ReadBytes(FOutput); }

    // Runs, expects success, and gives the output image.
    Bytes PatchOk(const Bytes& payload = test::FakePayload(kPayloadLength)) {
        const RunResult run = RunPatch(payload);
        EXPECT_EQ(run.Message, "");
        EXPECT_EQ(FFolder.Entries(), (std::vector<std::string>{"in.bin", "out.bin"}));
        return Output();
    }

    // Runs, expects the message, the failure's log lines and an untouched output.
    void ExpectFailure(const std::string& message) {
        const RunResult run = RunPatch();
        EXPECT_EQ(run.Message, message);
        EXPECT_EQ(run.Calls, (std::vector<std::string>{"busy:1", "log:PATCH ...", "busy:0", "log:", "log:ERROR",
                                                       "log:", "log:" + message}));
        EXPECT_EQ(Output(), kOldOutput);
        EXPECT_EQ(FFolder.Entries(), (std::vector<std::string>{"in.bin", "out.bin"}));
    }

    TempFolder FFolder;
    std::string FInput = FFolder.File("in.bin");
    std::string FOutput = FFolder.File("out.bin");
    PatchFields FFields;
};

std::uint32_t FileSystemAddr(const Bytes& image, int row) {
    return WordAt(image, kPayloadOffset + 0x44 + 8 * (row - 1));
}
std::uint32_t FileSystemSize(const Bytes& image, int row) {
    return WordAt(image, kPayloadOffset + 0x48 + 8 * (row - 1));
}
std::uint32_t FirmwareAddr(const Bytes& image, int row) { return WordAt(image, kPayloadOffset + 0x64 + 8 * (row - 1)); }
std::uint32_t FirmwareNameAddr(const Bytes& image, int row) {
    return WordAt(image, kPayloadOffset + 0x68 + 8 * (row - 1));
}
std::uint32_t EntryDataWord(const Bytes& image) { return WordAt(image, kPayloadOffset + 0x0C); }

std::string TextAt(const Bytes& image, std::uint32_t address) {
    std::string text;
    // at() throws when a name has no closing zero before the end of the image, so the loop cannot
    // run past it.
    for (std::size_t i = address - 0x08000000; image.at(i) != 0; ++i) text += static_cast<char>(image[i]);
    return text;
}

// Every byte outside the patch words, the payload and [payload end, namesEnd) is stock.
void ExpectStockOutside(const Bytes& image, std::size_t namesEnd) {
    const Bytes stock = test::StockImage();
    ASSERT_EQ(image.size(), stock.size());
    // The comparison starts at 8 because the word at offset 4 is patched. The payload and the
    // names are left to the calling test.
    for (std::size_t i = 8; i < kPayloadOffset; ++i) {
        if (image[i] == stock[i]) continue;
        // Only the nineteen call sites lie below the payload; PatchTableTest checks them.
        const bool atSite = i >= 0x4828 && i < 0x17D86;
        EXPECT_TRUE(atSite) << std::hex << i;
    }
    EXPECT_TRUE(std::equal(image.begin() + namesEnd, image.end(), stock.begin() + namesEnd));
}

TEST_F(PatchProcedureTest, DefaultRowsFillTheBlockAndTheNamesArea) {
    UseDefaultRows();
    const RunResult run = RunPatch();
    EXPECT_EQ(run.Message, "");
    EXPECT_EQ(run.Calls, (std::vector<std::string>{"busy:1", "log:PATCH ...", "log:", "log:DONE", "busy:0",
                                                   "info:DONE\n" + kLargerChipNeeded}));
    const Bytes image = Output();
    EXPECT_EQ(WordAt(image, 4), 0x0801A001u);
    EXPECT_EQ(FileSystemAddr(image, 1), 0x90100000u);
    EXPECT_EQ(FileSystemSize(image, 1), 0x00F00000u);
    EXPECT_EQ(FileSystemAddr(image, 2), 0x08100000u);
    EXPECT_EQ(FileSystemSize(image, 2), 0x00040000u);
    EXPECT_EQ(FileSystemAddr(image, 3), 0u);
    EXPECT_EQ(EntryDataWord(image), 0x90100000u);
    EXPECT_EQ(FirmwareAddr(image, 1), 0x08020000u);
    EXPECT_EQ(FirmwareNameAddr(image, 1), 0x0801C21Cu);
    EXPECT_EQ(FirmwareAddr(image, 2), 0u);
    EXPECT_EQ(FirmwareNameAddr(image, 2), 0u);
    const Bytes name(image.begin() + 0x1C21C, image.begin() + 0x1C225);
    EXPECT_EQ(name, (Bytes{'R', 'E', 'T', 'R', 'O', '-', 'G', 'O', 0}));
    ExpectStockOutside(image, 0x1C225);
}

TEST_F(PatchProcedureTest, EmptyRowsLeaveThePayloadAsBuilt) {
    const Bytes payload = test::FakePayload(kPayloadLength);
    const Bytes image = PatchOk(payload);
    // An empty row writes no zeros of its own: the payload's block must come through byte for
    // byte.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), image.begin() + kPayloadOffset));
    ExpectStockOutside(image, kPayloadOffset + kPayloadLength);
}

TEST_F(PatchProcedureTest, RowEdgeCases) {
    FFields.FileSystemAddr = {"", "08000004", "0803F000", "08100000"};
    FFields.FileSystemSize = {"", "1 KB", "773 KB", "256 KB"};
    FFields.FirmwareAddr = {"", "08020000", "08100000", "0813FF00"};
    FFields.FirmwareName = {"SKIPPED", "", "FW3", "FW4"};
    const Bytes image = PatchOk();
    EXPECT_EQ(FileSystemAddr(image, 1), 0u);
    EXPECT_EQ(EntryDataWord(image), 0u) << "only file system row 1 sets the data word";
    EXPECT_EQ(FileSystemAddr(image, 2), 0x08000004u);
    EXPECT_EQ(FileSystemSize(image, 2), 0x400u);
    EXPECT_EQ(FileSystemSize(image, 3), 773u * 1024) << "an area may span the gap between the windows";
    EXPECT_EQ(FileSystemSize(image, 4), 0x40000u);
    EXPECT_EQ(FirmwareAddr(image, 1), 0u) << "a name without an address is not stored";
    EXPECT_EQ(FirmwareNameAddr(image, 1), 0u);
    EXPECT_EQ(FirmwareAddr(image, 2), 0x08020000u);
    EXPECT_EQ(FirmwareNameAddr(image, 2), 0u);
    EXPECT_EQ(FirmwareNameAddr(image, 3), 0x0801C21Cu);
    EXPECT_EQ(FirmwareNameAddr(image, 4), 0x0801C220u);
    EXPECT_EQ(TextAt(image, 0x0801C21C), "FW3");
    EXPECT_EQ(TextAt(image, 0x0801C220), "FW4");
    ExpectStockOutside(image, 0x1C224);
}

#ifndef _WIN32  // the system encoding, chosen through the locale
// Under a multi-byte locale each character of a name takes one byte, as in Windows-1252.
TEST_F(PatchProcedureTest, NamesUnderAMultiByteLocaleTakeOneBytePerCharacter) {
    test::ScopedLocale utf8("C.UTF-8");
    FFields.FirmwareAddr = {"08020000", "08030000", "08038000", ""};
    FFields.FirmwareName = {"M\xC3\xBCller", "\xE2\x82\xAC\xC5\xB8 \xC3\xBF", "B", ""};  // "Müller", "€Ÿ ÿ"
    const Bytes image = PatchOk();
    EXPECT_EQ(TextAt(image, 0x0801C21C), "M\xFCller");
    EXPECT_EQ(TextAt(image, 0x0801C21C + 7), "\x80\x9F \xFF");
    EXPECT_EQ(FirmwareNameAddr(image, 3), 0x0801C21Cu + 7 + 5);
}

TEST_F(PatchProcedureTest, NameCharacterWithoutAByteIsRefusedNamingItsRow) {
    test::ScopedLocale utf8("C.UTF-8");
    FFields.FirmwareAddr = {"08020000", "08030000", "", ""};
    FFields.FirmwareName = {"RETRO-GO", "\xCE\xA9mega \xE2\x9C\x93", "", ""};  // "Ωmega ✓"
    ExpectFailure("The name of Firmware 2 holds \"\xCE\xA9\", which Windows-1252 cannot hold");
    FFields.FirmwareAddr[1] = "0803000G";
    ExpectFailure("\"0803000G\" is not a valid firmware address");

    // A single-byte locale keeps the system's encoding, and what it lacks is refused too,
    // not stored as "?".
    test::ScopedLocale ascii("C");
    FFields.FirmwareAddr[1] = "08030000";
    ExpectFailure("The name of Firmware 2 holds \"\xCE\xA9\", which ANSI_X3.4-1968 cannot hold");
    FFields.FirmwareName[1] = "mega?";
    const Bytes image = PatchOk();
    EXPECT_EQ(TextAt(image, FirmwareNameAddr(image, 2)), "mega?");
}
#endif

TEST_F(PatchProcedureTest, RowFailuresInTheirOrder) {
    struct Case {
        std::array<std::string, 4> FsAddr, FsSize, FwAddr;
        std::string Message;
    };
    const Case cases[] = {
        {{"90100000"}, {""}, {}, "\"\" is not a valid file system size"},
        {{""}, {"15 MB"}, {}, "\"\" is not a valid file system address"},
        {{"9010000G"}, {"big"}, {}, "\"9010000G\" is not a valid file system address"},
        {{"900FFFFF"}, {"big"}, {}, "900FFFFF is not a valid file system address"},
        {{"90100000"}, {"big"}, {}, "\"big\" is not a valid file system size"},
        {{"", "08100000"}, {"", "257 KB"}, {}, "081403FF is not a valid file system address"},
        // An empty area, and one whose end wraps past 4 GB, even into a window.
        {{"90100000"}, {"0 KB"}, {}, "\"0 KB\" is not a valid file system size"},
        {{"08000004"}, {"0"}, {}, "\"0\" is not a valid file system size"},
        {{"08000000"}, {"-1 KB"}, {}, "The file system area from 08000000 of \"-1 KB\" runs past FFFFFFFF"},
        {{"9FF00000"}, {"68100000"}, {}, "The file system area from 9FF00000 of \"68100000\" runs past FFFFFFFF"},
        {{"", "", "", "1"}, {"", "", "", "1"}, {"x"}, "00000001 is not a valid file system address"},
        {{"", "1"}, {"", "1"}, {"08040000"}, "00000001 is not a valid file system address"},
        {{}, {}, {"08040000"}, "08040000 is not a valid firmware address"},
        {{}, {}, {"", " 08020000"}, "\" 08020000\" is not a valid firmware address"},
        {{}, {}, {"08020000", "", "", "90100000"}, "90100000 is not a valid firmware address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        FFields.FileSystemAddr = c.FsAddr;
        FFields.FileSystemSize = c.FsSize;
        FFields.FirmwareAddr = c.FwAddr;
        ExpectFailure(c.Message);
    }
}

// "wrong firmware" comes first; the line behind it tells what the input looks like.
TEST_F(PatchProcedureTest, OnlyTheStockImageIsAccepted) {
    const Bytes stock = test::StockImage();
    Bytes changed = stock;
    changed[0x12345] ^= 1;
    const Bytes truncated(stock.begin(), stock.end() - 1);
    const std::string shortRead = ": dump again and check the wiring";
    UseDefaultRows();
    FFields.FirmwareAddr[0] = "bad";  // the identity check comes before the fields
    const struct {
        Bytes Input;
        std::string Hint;
    } cases[] = {
        {changed,
         "This file looks like a different or damaged image (a plausible vector table, another CRC-32): this tool "
         "supports only the image with CRC-32 EFAAEFE6; if the dump comes from a stock device, dump it again"},
        {truncated,
         "This file looks like a failed read (131071 bytes, less than the 131072 of a whole dump)" + shortRead},
        {Bytes{}, "This file looks like a failed read (0 bytes, less than the 131072 of a whole dump)" + shortRead},
    };
    for (const auto& c : cases) {
        WriteBytes(FInput, c.Input);
        ExpectFailure("wrong firmware\n" + c.Hint);
    }
    FFields.FirmwareAddr[0] = "08020000";
    WriteBytes(FInput, stock);
    const Bytes patched = PatchOk();
    WriteBytes(FInput, patched);
    WriteBytes(FOutput, kOldOutput);
    ExpectFailure(
        "wrong firmware\nThis file looks like an already patched image: use the stock dump, not a patched image");
}

// The log lines stay as they are; the closing box names each collision on a line of its own.
TEST_F(PatchProcedureTest, DoneBoxListsTheCollidingAreas) {
    UseDefaultRows();
    FFields.FirmwareAddr[1] = "08120000";
    FFields.FileSystemAddr[2] = "90800000";
    FFields.FileSystemSize[2] = "1 MB";
    const RunResult run = RunPatch();
    EXPECT_EQ(run.Calls, (std::vector<std::string>{
                             "busy:1", "log:PATCH ...", "log:", "log:DONE", "busy:0",
                             "info:DONE\n"
                             "File system 1 (90100000-90FFFFFF) and file system 3 (90800000-908FFFFF) overlap\n" +
                                 kLargerChipNeeded +
                                 "\nFile system 3 (90800000-908FFFFF) lies past the first 1 MB of the external flash, "
                                 "all that the stock device's chip (JEDEC ID C2 25 34) holds: it needs a larger chip\n"
                                 "Firmware 2 at 08120000 lies inside file system 2 (08100000-0813FFFF)"}));
}

TEST_F(PatchProcedureTest, UnreadableInputNamesTheFile) {
    FFields.FileInput = FFolder.File("missing.bin");
    ExpectFailure("Cannot open file \"" + FFields.FileInput + "\". " + test::ReasonFileNotFound());
}

TEST_F(PatchProcedureTest, UnwritableOutputNamesTheFile) {
    FFields.FileOutput = FFolder.File("no-folder/out.bin");
    const RunResult run = RunPatch();
    EXPECT_EQ(run.Message, "Cannot create file \"" + FFields.FileOutput + "\". " + test::ReasonPathNotFound());
    EXPECT_EQ(run.Calls.back(), "log:" + run.Message);
}

// The stock dump is the user's way back: before the output replaces it, it is kept beside
// it under a name no file has, and the closing box names the copy.
TEST_F(PatchProcedureTest, OutputThatIsTheInputKeepsTheStockDumpBesideIt) {
    UseDefaultRows();
    const Bytes expected = PatchOk();
    const struct {
        const char* name;
        std::string output;
        bool earlierCopy;
        std::string copy;
    } cases[] = {
        {"the same path", FInput, false, FInput + ".stock"},
        {"another path to the same file", FFolder.File("./in.bin"), false, FInput + ".stock"},
        {"a copy from before stays", FInput, true, FInput + ".stock-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(FInput, test::StockImage());
        std::filesystem::remove(FInput + ".stock");
        std::filesystem::remove(FInput + ".stock-2");
        if (c.earlierCopy) WriteBytes(FInput + ".stock", kOldOutput);
        FFields.FileOutput = c.output;
        const RunResult run = RunPatch();
        EXPECT_EQ(run.Message, "");
        EXPECT_EQ(ReadBytes(FInput), expected);
        EXPECT_EQ(ReadBytes(c.copy), test::StockImage());
        if (c.earlierCopy) {
            EXPECT_EQ(ReadBytes(FInput + ".stock"), kOldOutput);
        }
        EXPECT_EQ(run.Calls.back(), "info:DONE\nThe stock dump is kept as \"" + c.copy + "\".\n" + kLargerChipNeeded);
    }
}

#ifndef _WIN32  // a file size limit makes the write fail
TEST_F(PatchProcedureTest, FailedWriteOverTheInputLeavesTheStockDump) {
    FFields.FileOutput = FInput;
    std::string message;
    {
        test::ScopedFileSizeLimit limit(4096);
        message = RunPatch().Message;
    }
    // The copy of the stock dump is made first, and its failure ends the run.
    EXPECT_EQ(message, "Cannot create file \"" + FInput + ".stock\". File too large");
    EXPECT_EQ(ReadBytes(FInput), test::StockImage());
    EXPECT_EQ(FFolder.Entries(), (std::vector<std::string>{"in.bin", "out.bin"}));
}
#endif

TEST_F(PatchProcedureTest, NamesMustFitInTheImage) {
    // The payload leaves exactly five bytes behind it.
    const Bytes payload = test::FakePayload(0x20000 - kPayloadOffset - 5);
    FFields.FirmwareAddr = {"08020000", "", "", ""};
    FFields.FirmwareName = {"ABCD", "", "", ""};
    EXPECT_EQ(TextAt(PatchOk(payload), 0x0801FFFB), "ABCD");

    WriteBytes(FOutput, kOldOutput);
    FFields.FirmwareName[0] = "ABCDE";
    const RunResult run = RunPatch(payload);
    EXPECT_EQ(run.Message,
              "The firmware names do not fit in the image by 1 byte: they take 6 bytes, and 5 bytes are free behind "
              "the homebrew menu");
    EXPECT_EQ(Output(), kOldOutput);

    FFields.FirmwareName[0] = "";
    EXPECT_EQ(RunPatch(test::FakePayload(0x20000 - kPayloadOffset + 1)).Message,
              "The input file is too short for the patch: 131072 bytes, 131073 needed");
}

TEST_F(PatchProcedureTest, PayloadWithoutAWholeConfigurationBlockIsRefused) {
    // The block ends at 0x64 + 4 * 8 = 0x84, so 0x83 bytes are one short. The rows are empty here,
    // so the length is checked even when nothing would be stored in the block.
    EXPECT_EQ(RunPatch(Bytes(0x83, 0)).Message, "The homebrew menu payload is too short: 131 bytes");
    EXPECT_EQ(Output(), kOldOutput);
}

}  // namespace
}  // namespace quillmark
