// Which ELF files and GWX images a launch refuses because they name memory it may not
// touch: reads past the flash window that holds the file, writes outside RAM, over the
// launch stack or over the boot mailbox.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ExecutableFormats.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(LaunchDestination, OneRamWindowClearOfTheLaunchStackAndTheMailbox) {
    const struct {
        std::uint32_t first, size;
        bool fits;
    } cases[] = {
        {0x24000000, 0x1000, true},
        {0x240FF000, 0xC00, true},
        {0x240FF000, 0xC01, false},
        {0x2001FFF0, 8, true},
        {0x2001FFF0, 9, false},
        {0x20000000, 0x20000, false},
        {0x0000FFFF, 2, false},
        {0x08000000, 16, false},
        {0x30000000, 0x20000, true},
        {0xFFFFFFF0, 0x20, false},
        {0x90000000, 0, true},
        {0x2001FFFF, 1, false},
        // Wrapping round the address space back into the window it started in.
        {0x24000010, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLaunchDestination(c.first, c.size), c.fits) << std::hex << c.first << " + " << c.size;
}

// A GWX image of one section, stored at offset 0x20.
Bytes GwxImage(std::uint32_t dest, std::uint32_t size, std::uint32_t offset) {
    Bytes image(0x20 + 16, 0);
    Put32(image, 0, 0x00585747);
    Put32(image, 4, 0x24000000);
    Put32(image, 8, 1);
    Put32(image, 0x0C, dest);
    Put32(image, 0x10, size);
    Put32(image, 0x14, offset);
    Put32(image, 0x18, size);
    return image;
}

TEST(GwxFitsMemory, SectionTableAndStoredBytesInsideTheWindowDestinationsInRam) {
    EXPECT_TRUE(GwxFitsMemory(GwxImage(0x24000000, 16, 0x20).data(), 0x30));
    EXPECT_FALSE(GwxFitsMemory(GwxImage(0x24000000, 16, 0x20).data(), 0x2F)) << "stored bytes past the window";
    EXPECT_FALSE(GwxFitsMemory(GwxImage(0x24000000, 16, 0xFFFFFFF8).data(), 0x30)) << "an offset that wraps";
    EXPECT_FALSE(GwxFitsMemory(GwxImage(0x08000000, 16, 0x20).data(), 0x30)) << "a destination in flash";
    EXPECT_FALSE(GwxFitsMemory(GwxImage(0x2001FFF0, 16, 0x20).data(), 0x30)) << "over the boot mailbox";
    Bytes many = GwxImage(0x24000000, 16, 0x20);
    Put32(many, 8, 0xFFFFFFFF);
    EXPECT_FALSE(GwxFitsMemory(many.data(), 0x30)) << "a section table past the window";
    Put32(many, 8, 0);
    EXPECT_TRUE(GwxFitsMemory(many.data(), 0x0C)) << "no sections";
}

// An ELF header with one program header at 0x34 loading `size` bytes from 0x54.
Bytes ElfFile(std::uint32_t type, std::uint32_t address, std::uint32_t size) {
    Bytes file(0x54, 0);
    Put32(file, 0x1C, 0x34);
    file[0x2C] = 1;
    Put32(file, 0x34, type);
    Put32(file, 0x38, 0x54);
    Put32(file, 0x40, address);
    Put32(file, 0x44, size);
    return file;
}

TEST(ElfFitsMemory, HeaderTableAndLoadableSegmentsInsideTheWindowDestinationsInRam) {
    EXPECT_TRUE(ElfFitsMemory(ElfFile(1, 0x24000000, 0x10).data(), 0x64));
    EXPECT_FALSE(ElfFitsMemory(ElfFile(1, 0x24000000, 0x10).data(), 0x63)) << "segment bytes past the window";
    EXPECT_FALSE(ElfFitsMemory(ElfFile(1, 0x240FFF00, 0x10).data(), 0x64)) << "over the launch stack";
    EXPECT_TRUE(ElfFitsMemory(ElfFile(4, 0x08000000, 0x10).data(), 0x64)) << "only loadable segments are copied";
    EXPECT_FALSE(ElfFitsMemory(ElfFile(1, 0x24000000, 0x10).data(), 0x53)) << "a header table past the window";
}

}  // namespace
