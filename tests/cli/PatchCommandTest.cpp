// quillmark-cli patch, end to end with the real payload and the synthetic stock image.
#include <gtest/gtest.h>

#include <algorithm>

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

    Bytes PatchOk(const std::vector<std::string>& options) {
        const auto result = Patch(options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, "PATCH ...\n\nDONE\n");
        EXPECT_EQ(result.Err, "");
        return test::ReadBytes(output_);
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

TEST_F(PatchCommandTest, GivenRowsReplaceTheirDefaults) {
    const Bytes image = PatchOk({"--fs1-addr", "90100000", "--fs1-size", "15 MB", "--fw1-addr", "08020000",
                                 "--fw1-name", "RETRO-GO", "--fw2-addr", "08100000", "--fw2-name", "MY FW"});
    EXPECT_EQ(FirmwareNameAddr(image, 2), PayloadEnd() + 9);
    EXPECT_EQ(TextAt(image, PayloadEnd() + 9), "MY FW");
    EXPECT_EQ(FileSystemAddr(image, 2), 0x08100000u) << "row 2 was not named, so it keeps its default";
}

TEST_F(PatchCommandTest, EmptyValuesEmptyTheirRows) {
    const Bytes stock = test::StockImage();
    const Bytes image = PatchOk({"--fw1-name", "", "--fs1-size=", "--fs2-addr", "", "--fw3-addr=08030000"});
    EXPECT_EQ(FileSystemAddr(image, 1), 0u);
    EXPECT_EQ(WordAt(image, kPayloadOffset + 0x0C), 0u);
    EXPECT_EQ(FileSystemAddr(image, 2), 0u);
    EXPECT_EQ(FirmwareAddr(image, 1), 0u);
    EXPECT_EQ(FirmwareAddr(image, 3), 0x08030000u);
    EXPECT_EQ(FirmwareNameAddr(image, 3), 0u) << "a row named by its address alone has no name";
    const std::size_t end = PayloadEnd() - 0x08000000;
    EXPECT_TRUE(std::equal(image.begin() + end, image.end(), stock.begin() + end)) << "no names stored";
}

TEST_F(PatchCommandTest, FailurePrintsTheMessageAndWritesNothing) {
    const auto result = Patch({"--fs2-size", "257 KB", "--fs2-addr", "08100000"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "081403FF is not a valid file system address\n");
    EXPECT_EQ(result.Out, "PATCH ...\n\nERROR\n\n081403FF is not a valid file system address\n");
    EXPECT_FALSE(std::filesystem::exists(output_));
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"stock.bin"});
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
