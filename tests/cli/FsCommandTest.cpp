// quillmark-cli fs and gwx: areas and images are written only of files the menu will list
// and launch, and fs list tells what the launcher makes of an area.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRunner.h"
#include "FileSystemImage.h"

namespace quillmark {
namespace {

using test::Bytes;

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An ARM executable with one program header at 0x34 loading `size` bytes from 0x54 to
// `address`.
Bytes ElfFile(std::uint32_t address, std::uint32_t size = 0x10, std::uint16_t machine = 0x28) {
    Bytes file(0x54 + size, 0xA5);
    std::fill(file.begin(), file.begin() + 0x54, 0);
    Put32(file, 0, 0x464C457F);
    file[4] = 1;     // 32-bit
    file[5] = 1;     // little-endian
    file[0x10] = 2;  // executable
    file[0x12] = static_cast<std::uint8_t>(machine);
    file[0x13] = static_cast<std::uint8_t>(machine >> 8);
    Put32(file, 0x1C, 0x34);
    file[0x2C] = 1;
    Put32(file, 0x34, 1);  // loadable
    Put32(file, 0x38, 0x54);
    Put32(file, 0x40, address);
    Put32(file, 0x44, size);
    return file;
}

class FsCommand : public testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = FFolder.File(name);
        test::WriteBytes(path, bytes);
        return path;
    }
    std::string File(const std::string& name) const { return FFolder.File(name); }

private:
    test::TempFolder FFolder;
};

#ifdef QUILLMARK_CLI_GWX
TEST_F(FsCommand, GwxBuildMakesTheImageOfAnElfFilesSegments) {
    const std::string elf = Write("hello.elf", ElfFile(0x24000000));
    const std::string gwx = File("hello.gwx");
    for (const bool stored : {false, true}) {
        std::vector<std::string> arguments{"gwx", "build", gwx, elf};
        if (stored) arguments.push_back("--stored");
        const test::CliResult built = test::RunCliWith(arguments);
        ASSERT_EQ(built.Status, 0) << built.Err;
        // The header, one section record, then the segment's bytes as the ELF file holds them.
        const Bytes image = test::ReadBytes(gwx);
        EXPECT_EQ(test::WordAt(image, 0), 0x00585747u);
        EXPECT_EQ(test::WordAt(image, 4), 0x24000000u);
        EXPECT_EQ(test::WordAt(image, 8), 1u);
        EXPECT_EQ(test::WordAt(image, 12), 0x24000000u);
        EXPECT_EQ(test::WordAt(image, 16), 0x10u);
        if (stored) {
            EXPECT_EQ(Bytes(image.begin() + 28, image.end()), Bytes(0x10, 0xA5));
        } else {
            EXPECT_LT(image.size(), 28u + 0x10) << "sixteen equal bytes pack";
        }
    }
}
#endif

// A GWX image with one stored section of 16 bytes to 24000000.
Bytes GwxImage() {
    Bytes image(12 + 16 + 16, 0xA5);
    for (const auto& [at, value] :
         {std::pair{0, 0x00585747u}, {4, 0x24000000u}, {8, 1u}, {12, 0x24000000u}, {16, 16u}, {20, 28u}, {24, 16u}})
        Put32(image, at, value);
    return image;
}

TEST_F(FsCommand, BuildsAnAreaOfAnElfFileAndAGwxImageThatListSeesInOrder) {
    const std::string elf = Write("hello.elf", ElfFile(0x24000000));
    const std::string gwx = Write("hello.gwx", GwxImage());
    const std::string area = File("area.bin");
    const test::CliResult built = test::RunCliWith({"fs", "build", area, "Hello~hello.elf=" + elf, gwx});
    ASSERT_EQ(built.Status, 0) << built.Err;
    EXPECT_EQ(built.Out, "wrote " + area + ": 2 files in " + std::to_string(test::ReadBytes(area).size()) + " bytes\n");
    EXPECT_EQ(test::WordAt(test::ReadBytes(area), 0), 0x454C4946u) << "the area's first record, nothing before it";

    const test::CliResult listed = test::RunCliWith({"fs", "list", area});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Out,
              "+00000000  listed    \"Hello~hello.elf\" (100 bytes)\n"
              "+00000024  listed    \"hello.gwx\" (44 bytes)\n"
              "+00000044  end of the chain; 2 files listed at 08100000\n");
}

TEST_F(FsCommand, BuildRefusesFilesTheMenuWouldNotListOrLaunchAndWritesNothing) {
    const std::string good = Write("good.elf", ElfFile(0x24000000));
    const struct {
        std::string Argument;
        std::string Message;
    } cases[] = {
        {"GOOD.ELF=" + good,
         "\"GOOD.ELF\" does not end in .elf or .gwx (lower case), so the launcher would not list it"},
        {"good=" + good, "\"good\" does not end in .elf or .gwx (lower case), so the launcher would not list it"},
        {"x86.elf=" + Write("x86.bin", ElfFile(0x24000000, 0x10, 0x3E)),
         "\"x86.elf\" is no 32-bit little-endian ARM executable, which the launch refuses"},
        {"dtcm.elf=" + Write("dtcm.bin", ElfFile(0x20000000)),
         "\"dtcm.elf\" loads no vector table at 24000000, where the launch starts every program"},
        {"stack.elf=" + Write("stack.bin", ElfFile(0x240FFF00, 0x200)),
         "\"stack.elf\" has a program header or segment outside the file, or a segment outside the RAM a launch "
         "writes (one RAM window clear of the launch stack 240FFC00-240FFFFF and the boot mailbox 2001FFF8-2001FFFF)"},
        {"short.gwx=" + Write("short.bin", {'G', 'W', 'X'}),
         "\"short.gwx\" does not start with the magic word \"GWX\", which the launch refuses"},
        {"elf.gwx=" + good, "\"elf.gwx\" does not start with the magic word \"GWX\", which the launch refuses"},
    };
    const std::string area = File("area.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        const test::CliResult run = test::RunCliWith({"fs", "build", area, good, c.Argument});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, c.Message + "\n");
        EXPECT_FALSE(std::filesystem::exists(area));
    }
}

TEST_F(FsCommand, BuildWarnsOfCharactersTheMenuCannotDraw) {
    const test::CliResult run = test::RunCliWith({"fs", "build", File("area.bin"),
                                                  "Gr\xC3\xBC\xC3\x9F"
                                                  "e.elf=" +
                                                      Write("a.elf", ElfFile(0x24000000))});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err,
              "warning: the menu's font has no picture of \"\xC3\xBC\xC3\x9F\" in \"Gr\xC3\xBC\xC3\x9F"
              "e.elf\"; the launcher's row leaves it out\n");
}

TEST_F(FsCommand, ListTellsWhyTheLauncherPassesOverARecord) {
    using fsimage::FileEntry;
    const Bytes elf = ElfFile(0x24000000);
    const std::string area = Write("area.bin", fsimage::BuildFileSystemImage(std::vector<FileEntry>{
                                                                                 {"skipped.elf", elf, true},
                                                                                 {"notes.txt", {'h', 'i'}},
                                                                                 {"broken.elf", {'n', 'o'}},
                                                                                 {"fine.elf", elf},
                                                                             })
                                                   .bytes);
    const test::CliResult run = test::RunCliWith({"fs", "list", area, "--at", "90100000"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "+00000000  left out  its skip flag is set\n"
              "+00000020  left out  \"notes.txt\": \"notes.txt\" does not end in .elf or .gwx (lower case), so the "
              "launcher would not list it\n"
              "+00000040  left out  \"broken.elf\": the launch would refuse it: \"broken.elf\" is no 32-bit "
              "little-endian ARM executable, which the launch refuses\n"
              "+00000060  listed    \"fine.elf\" (100 bytes)\n"
              "+00000080  end of the chain; 1 file listed at 90100000\n");
}

// Where the chain breaks, list says so in place of its end.
TEST_F(FsCommand, ListTellsWhereTheChainBreaks) {
    Bytes area = fsimage::BuildFileSystemImage(std::vector<fsimage::FileEntry>{{"a.elf", ElfFile(0x24000000)}}).bytes;
    area[4] = area[5] = 0;
    const test::CliResult run = test::RunCliWith({"fs", "list", Write("area.bin", area)});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "+00000000  listed    \"a.elf\" (100 bytes)\n"
              "+00000000  a record length of 0; the launcher's walk stops here\n");
}

}  // namespace
}  // namespace quillmark
