// quillmark-cli info: stock, patched and unknown images, and patched images with odd rows.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "HomebrewMenu.h"
#include "ImageBytes.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::RunCliWith;

constexpr std::size_t kFileSystemRow1 = 0x1A044;
constexpr std::size_t kFirmwareRow1 = 0x1A064;

class InfoCommandTest : public testing::Test {
protected:
    // A patched image with all rows empty.
    Bytes EmptyPatchedImage() {
        test::WriteBytes(image_, test::StockImage());
        const auto result = RunCliWith({"patch", image_, image_, "--fs1-addr=", "--fs1-size=", "--fs2-addr=", "--fs2-size=", "--fw1-addr="});
        EXPECT_EQ(result.Status, 0) << result.Err;
        return test::ReadBytes(image_);
    }

    // The text info prints for the image, after its first line.
    std::string RowsOf(const Bytes& image) {
        test::WriteBytes(image_, image);
        const auto result = RunCliWith({"info", image_});
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Err, "");
        const std::string firstLine = image_ + ": a patched image (";
        EXPECT_EQ(result.Out.rfind(firstLine, 0), 0u) << result.Out;
        return result.Out.substr(result.Out.find('\n') + 1);
    }

    std::string FirstLineOf(const Bytes& image) {
        test::WriteBytes(image_, image);
        const auto result = RunCliWith({"info", image_});
        EXPECT_EQ(result.Status, 0);
        return result.Out.substr(0, result.Out.find('\n'));
    }

    test::TempFolder folder_;
    std::string image_ = folder_.File("image.bin");
};

TEST_F(InfoCommandTest, TellsStockFromUnknown) {
    EXPECT_EQ(FirstLineOf(test::StockImage()), image_ + ": the known stock image (131072 bytes, CRC-32 EFAAEFE6)");
    EXPECT_EQ(FirstLineOf({'a', 'b', 'c'}),
              image_ + ": an unknown image, neither the stock image nor a patched one (3 bytes, CRC-32 352441C2)");
    EXPECT_EQ(FirstLineOf({}),
              image_ + ": an unknown image, neither the stock image nor a patched one (0 bytes, CRC-32 00000000)");
}

TEST_F(InfoCommandTest, ListsTheRowsOfAPatchedImage) {
    test::WriteBytes(image_, test::StockImage());
    const std::string patched = folder_.File("patched.bin");
    ASSERT_EQ(RunCliWith({"patch", image_, patched, "--fw2-addr", "08100000", "--fw2-name", "MY FW", "--fw4-addr",
                          "08030000", "--fs4-addr", "08000004", "--fs4-size", "0x10"})
                  .Status,
              0);
    const auto result = RunCliWith({"info", patched});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out.substr(result.Out.find('\n') + 1),
              "FILE SYSTEM 1      90100000 # 15 MB\n"
              "FILE SYSTEM 2      08100000 # 256 KB\n"
              "FILE SYSTEM 3      -\n"
              "FILE SYSTEM 4      08000004 # 1 KB\n"
              "FIRMWARE 1         08020000 # RETRO-GO\n"
              "FIRMWARE 2         08100000 # MY FW\n"
              "FIRMWARE 3         -\n"
              "FIRMWARE 4         08030000 # ?\n");
}

TEST_F(InfoCommandTest, SizesInMegabytesOnlyWhenExact) {
    const struct {
        std::uint32_t Size;
        std::string Shown;
    } cases[] = {
        {0x00F00000, "15 MB"},     {0x00100000, "1 MB"},    {0x000FFFFF, "1024 KB"},
        {0x00F00001, "15361 KB"},  {0x00000000, "0 KB"},    {0x00000001, "1 KB"},
        {0xFFF00000, "4095 MB"},   {0xFFFFFFFF, "4194304 KB"},
    };
    Bytes image = EmptyPatchedImage();
    WriteLongLE(image, kFileSystemRow1, 0x90100000);
    for (const auto& c : cases) {
        WriteLongLE(image, kFileSystemRow1 + 4, c.Size);
        const std::string rows = RowsOf(image);
        EXPECT_EQ(rows.substr(0, rows.find('\n')), "FILE SYSTEM 1      90100000 # " + c.Shown);
    }
}

TEST_F(InfoCommandTest, NamesThatCannotBeShownNeverCrash) {
    Bytes image = EmptyPatchedImage();
    const std::uint32_t end = 0x08000000 + static_cast<std::uint32_t>(image.size());
    const std::uint32_t free = static_cast<std::uint32_t>(0x0801A000 + HomebrewMenuPayload().size());
    WriteAnsiZ(image, free - 0x08000000, "A NAME LONGER THAN TWENTY-ONE CHARACTERS");
    WriteAnsiZ(image, free - 0x08000000 + 0x40, "TAB\tAND \x80\x7F");
    const std::uint8_t unterminated[] = {'E', 'N', 'D'};
    std::copy(std::begin(unterminated), std::end(unterminated), image.end() - 3);
    const struct {
        std::uint32_t NameAddr;
        std::string Shown;
    } cases[] = {
        {free, "A NAME LONGER THAN TW"},  // the first 21 characters
        {free + 0x40, "TAB AND   "},      // no glyph, a blank
        {end - 3, "END"},                 // runs to the end of the file
        {end, "?"},                       // internal flash, but beyond the file
        {0x0813FFF0, "?"},
        {0x90000000, "?"},  // not internal flash
        {0, "?"},
        {0xFFFFFFFF, "?"},
        {0x08000000 + 0x1A000 + 0x88, "?"},  // an empty name
    };
    WriteLongLE(image, kFirmwareRow1, 0x08020000);
    for (const auto& c : cases) {
        WriteLongLE(image, kFirmwareRow1 + 4, c.NameAddr);
        if (c.NameAddr == 0x08000000 + 0x1A000 + 0x88) image[0x1A088] = 0;
        const std::string rows = RowsOf(image);
        EXPECT_NE(rows.find("FIRMWARE 1         08020000 # " + c.Shown + "\n"), std::string::npos) << rows;
    }
}

TEST_F(InfoCommandTest, ShortOrPartialImagesAreUnknown) {
    const Bytes image = EmptyPatchedImage();
    // The configuration block must be there whole.
    EXPECT_NE(RowsOf(Bytes(image.begin(), image.begin() + 0x1A084)).find("FIRMWARE 4"), std::string::npos);
    const std::string unknown = ": an unknown image";
    EXPECT_NE(FirstLineOf(Bytes(image.begin(), image.begin() + 0x1A083)).find(unknown), std::string::npos);
    EXPECT_NE(FirstLineOf(Bytes(image.begin(), image.begin() + 8)).find(unknown), std::string::npos);
    Bytes noMagic = image;
    noMagic[0x1A040] = 'X';
    EXPECT_NE(FirstLineOf(noMagic).find(unknown), std::string::npos);
    Bytes stockReset = image;
    WriteLongLE(stockReset, 4, 0x08017A45);
    EXPECT_NE(FirstLineOf(stockReset).find(unknown), std::string::npos);
}

TEST_F(InfoCommandTest, UnreadableFileFailsWithItsMessage) {
    const auto result = RunCliWith({"info", folder_.File("missing.bin")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "Cannot open file \"" + folder_.File("missing.bin") + "\". No such file or directory\n");
    EXPECT_EQ(result.Out, "");
}

}  // namespace
}  // namespace quillmark
