// fs-image and gwx-image, run as processes: what they refuse because the menu could not
// read or launch it, checked before gigabytes of input are read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "TestSupport.h"

namespace quillmark {
namespace {

struct ToolRun {
    int Status;
    std::string Err;
};

ToolRun RunTool(const std::string& program, const std::string& arguments) {
    const auto result = test::RunShellCommand("'" + program + "' " + arguments + " 2>&1 >/dev/null");
    return {WIFEXITED(result.Status) ? WEXITSTATUS(result.Status) : -1, result.Output};
}

// A file of that length that takes no room on the disk.
std::string SparseFile(const test::TempFolder& folder, const std::string& name, std::uintmax_t length) {
    const std::string path = folder.File(name);
    test::WriteBytes(path, {});
    std::filesystem::resize_file(path, length);
    return path;
}

TEST(FsImage, AreasBeyondTheLargestFlashAreRefusedBeforeTheFilesAreRead) {
    const test::TempFolder folder;
    const std::string out = folder.File("ext.bin");
    // 65 files of 64 MB: their sum passes 4 GB, where 32-bit offsets would wrap.
    const std::string file = SparseFile(folder, "big.elf", 64u << 20);
    std::string many;
    for (int i = 0; i < 65; ++i) many += " 'f" + std::to_string(i) + ".elf=" + file + "'";
    const std::string tooLarge = "the area would end beyond 64 MB, the largest external flash the menu knows\n";
    const struct {
        std::string Arguments;
        ToolRun Expected;
    } cases[] = {
        {out + many, {1, tooLarge}},
        {out + " --at 3F00000 " + SparseFile(folder, "1m.gwx", 1u << 20), {1, tooLarge}},
        // Ending on the last byte of 64 MB.
        {out + " --at 3F00000 " + SparseFile(folder, "small.gwx", 0xFFFDC), {0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.substr(0, 200));
        std::filesystem::remove(out);
        const ToolRun run = RunTool(QUILLMARK_FS_IMAGE, c.Arguments);
        EXPECT_EQ(run.Status, c.Expected.Status);
        EXPECT_EQ(run.Err, c.Expected.Err);
        EXPECT_EQ(std::filesystem::exists(out), c.Expected.Status == 0);
    }
}

TEST(GwxImage, RefusesWhatTheMenuWouldNotLaunchAndImagesBeyondTheLargestFlash) {
    const test::TempFolder folder;
    const std::string out = folder.File("game.gwx");
    const std::string small = folder.File("small.bin");
    test::WriteBytes(small, test::Bytes(16, 0xAB));
    const std::string twoMegabytes = SparseFile(folder, "2m.bin", 2u << 20);
    const std::string almostAxi = SparseFile(folder, "axi.bin", 0xFF000);
    std::string seventySections;
    for (int i = 0; i < 70; ++i) seventySections += " stored:24000000:" + almostAxi;
    const auto refused = [](const std::string& section, const std::string& bytes, const std::string& dest) {
        return "\"" + section + "\" would write " + bytes + " bytes at " + dest +
               ", which the menu refuses to launch: a section must lie in one RAM window (ITCM, DTCM, AXI SRAM, AHB "
               "SRAM), clear of the launch stack (240FFC00-240FFFFF) and the boot mailbox (2001FFF8-2001FFFF)\n";
    };
    const struct {
        std::string Arguments;
        ToolRun Expected;
    } cases[] = {
        {"24000000 lz4:24000000:" + small, {0, ""}},
        {"24000000 stored:08000000:" + small, {1, refused("stored:08000000:" + small, "16", "08000000")}},
        {"24000000 stored:2001FFF0:" + small, {1, refused("stored:2001FFF0:" + small, "16", "2001FFF0")}},
        {"24000000 lz4:240FFBF8:" + small, {1, refused("lz4:240FFBF8:" + small, "16", "240FFBF8")}},
        {"24000000 stored:24000000:" + twoMegabytes,
         {1, refused("stored:24000000:" + twoMegabytes, "2097152", "24000000")}},
        {"24000000" + seventySections,
         {1, "the image would take 73114732 bytes, more than 64 MB, the largest external flash the menu knows\n"}},
        {"24000002 stored:24000000:" + small,
         {2, "gwx-image: BOOT_ADDR is not a multiple of 4, as a vector table's address is (see gwx-image --help)\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.substr(0, 200));
        std::filesystem::remove(out);
        const ToolRun run = RunTool(QUILLMARK_GWX_IMAGE, out + " " + c.Arguments);
        EXPECT_EQ(run.Status, c.Expected.Status);
        EXPECT_EQ(run.Err, c.Expected.Err);
        EXPECT_EQ(std::filesystem::exists(out), c.Expected.Status == 0);
    }
}

}  // namespace
}  // namespace quillmark
