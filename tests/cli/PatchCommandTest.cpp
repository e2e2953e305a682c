// quillmark-cli patch, end to end with the real payload and the synthetic stock image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CliRunner.h"
#include "HomebrewMenu.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::RunCliWith;
using test::WordAt;

constexpr std::size_t kPayloadOffset = 0x1A000;

class PatchCommandTest : public testing::Test {
protected:
    PatchCommandTest() { test::WriteBytes(input_, test::StockImage()); }

    test::CliResult Patch(std::vector<std::string> options) {
        options.insert(options.begin(), {"patch", input_, output_});
        return RunCliWith(options);
    }

    Bytes PatchOk(const std::vector<std::string>& options) { return test::ReadBytes(PatchOkRows(options).first); }

    // Patches and gives the output path with the rows its summary lists.
    std::pair<std::string, std::string> PatchOkRows(const std::vector<std::string>& options) {
        const auto result = Patch(options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        const std::string head = "PATCH ...\n\nDONE\n\nWrote " + output_ + " (131072 bytes, CRC-32 ";
        EXPECT_EQ(result.Out.rfind(head, 0), 0u) << result.Out;
        const std::size_t rows = result.Out.find('\n', head.size()) + 1;
        return {output_, result.Out.substr(rows, result.Out.find("\n\n", rows) - rows + 1)};
    }

    test::TempFolder folder_;
    std::string input_ = folder_.File("stock.bin");
    std::string output_ = folder_.File("patched.bin");
};

std::uint32_t PayloadEnd() { return static_cast<std::uint32_t>(0x0801A000 + HomebrewMenuPayload().size()); }
std::uint32_t FirmwareAddr(const Bytes& image, int row) { return WordAt(image, kPayloadOffset + 0x64 + 8 * (row - 1)); }
std::uint32_t FirmwareNameAddr(const Bytes& image, int row) { return WordAt(image, kPayloadOffset + 0x68 + 8 * (row - 1)); }
std::uint32_t FileSystemAddr(const Bytes& image, int row) { return WordAt(image, kPayloadOffset + 0x44 + 8 * (row - 1)); }

std::string TextAt(const Bytes& image, std::uint32_t address) {
    std::string text;
    for (std::size_t i = address - 0x08000000; image.at(i) != 0; ++i) text += static_cast<char>(image[i]);
    return text;
}

TEST_F(PatchCommandTest, FirstStartRowsWithTheRealPayload) {
    const Bytes image = PatchOk({});
    const auto payload = HomebrewMenuPayload();
    EXPECT_EQ(WordAt(image, 4), 0x0801A001u);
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
        {{"--fw3-name", "NO ADDRESS"}, rows},
        {{"--fw2-addr", "08100000"}, Replaced(rows, "FIRMWARE 2         -", "FIRMWARE 2         08100000 # ?")},
        {{"--fw2-addr", "08100000", "--fw2-name", "B"}, Replaced(rows, "FIRMWARE 2         -", "FIRMWARE 2         08100000 # B")},
    };
    for (const auto& c : cases) {
        std::string shown = "(none)";
        for (const auto& option : c.Options) shown += " " + option;
        SCOPED_TRACE(shown);
        EXPECT_EQ(PatchOkRows(c.Options).second, c.Rows);
    }
}

TEST_F(PatchCommandTest, AFieldLeftEmptyBesideAGivenOneIsRefused) {
    const struct {
        std::vector<std::string> Options;
        std::string Message;
    } cases[] = {
        {{"--fs1-size", ""}, "\"\" is not a valid file system size"},
        {{"--fs3-addr", "90100000"}, "\"\" is not a valid file system size"},
        {{"--fs4-size", "1 MB"}, "\"\" is not a valid file system address"},
        {{"--fs2-size", "257 KB"}, "081403FF is not a valid file system address"},
    };
    for (const auto& c : cases) {
        const auto result = Patch(c.Options);
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, c.Message + "\n");
        EXPECT_FALSE(std::filesystem::exists(output_));
    }
}

TEST_F(PatchCommandTest, NamesAreStoredInRowOrderBehindThePayload) {
    const Bytes stock = test::StockImage();
    const Bytes image = PatchOk({"--fw2-addr", "08100000", "--fw2-name", "MY FW", "--fs1-addr=", "--fs1-size="});
    EXPECT_EQ(FirmwareNameAddr(image, 1), PayloadEnd());
    EXPECT_EQ(FirmwareNameAddr(image, 2), PayloadEnd() + 9);
    EXPECT_EQ(TextAt(image, PayloadEnd() + 9), "MY FW");
    EXPECT_EQ(FileSystemAddr(image, 1), 0u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x0C), 0u) << "the data word follows file system row 1";
    const std::size_t end = PayloadEnd() + 15 - 0x08000000;
    EXPECT_TRUE(std::equal(image.begin() + end, image.end(), stock.begin() + end)) << "stock bytes behind the names";
}

TEST_F(PatchCommandTest, FailurePrintsTheMessageAndWritesNothing) {
    const auto result = Patch({"--fs2-size", "257 KB", "--fs2-addr", "08100000"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "081403FF is not a valid file system address\n");
    EXPECT_EQ(result.Out, "PATCH ...\n") << "the message appears once, on standard error";
    EXPECT_FALSE(std::filesystem::exists(output_));
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"stock.bin"});
}

// On a terminal (the pseudo-terminal of script(1)) both output streams land on one screen.
TEST_F(PatchCommandTest, OnATerminalTheMessageShowsOnce) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string command = "script -qec '" QUILLMARK_CLI " patch " + input_ + " " + output_ +
                                " --fs2-size 257KB' /dev/null < /dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string screen;
    char buffer[512];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) screen.append(buffer, count);
    pclose(pipe);
    EXPECT_EQ(screen, "PATCH ...\r\n081403FF is not a valid file system address\r\n");
}

TEST_F(PatchCommandTest, OutputLinkToAnotherFolderStaysALink) {
    test::TempFolder elsewhere;
    const std::string target = elsewhere.File("patched.bin");
    test::WriteBytes(target, Bytes(10, 0x5A));
    std::filesystem::create_symlink(target, output_);
    const Bytes image = PatchOk({});
    EXPECT_TRUE(std::filesystem::is_symlink(output_));
    EXPECT_EQ(test::ReadBytes(target), image);
    EXPECT_EQ(WordAt(image, 4), 0x0801A001u);
    EXPECT_EQ(elsewhere.Entries(), std::vector<std::string>{"patched.bin"});
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"patched.bin", "stock.bin"}));
}

TEST_F(PatchCommandTest, RefusesAnythingButTheStockImage) {
    Bytes other = test::StockImage();
    other[100] ^= 0xFF;
    test::WriteBytes(input_, other);
    const auto result = Patch({});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "wrong firmware\n");
    EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(PatchCommandTest, OverlongNameIsRefusedWithTheLengths) {
    const std::string name(30000, 'N');  // longer than the room behind any payload
    const std::size_t needed = PayloadEnd() - 0x08000000 + name.size() + 1;
    const auto result = Patch({"--fw1-addr", "08020000", "--fw1-name", name});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "The input file is too short for the patch: 131072 bytes, " + std::to_string(needed) +
                              " needed\n");
    EXPECT_FALSE(std::filesystem::exists(output_));
}

}  // namespace
}  // namespace quillmark
