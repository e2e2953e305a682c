// Reading ELF and GWX headers in place: which files are accepted, and which
// segments and sections a launch would copy.
#include "ExecutableFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

Bytes ElfHeader() {
    Bytes file(0x34, 0);
    file[0] = 0x7F, file[1] = 'E', file[2] = 'L', file[3] = 'F', file[4] = 1, file[5] = 1;
    Put16(file, 0x10, 2);
    Put16(file, 0x12, 0x28);
    return file;
}

TEST(ElfHeader, AcceptsOnlyA32BitArmExecutable) {
    EXPECT_TRUE(IsLaunchableElf(ElfHeader().data()));
    struct Change {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Change refusals[] = {
        {"identification", 1, 'e'},        {"64-bit class", 4, 2},
        {"relocatable type", 0x10, 1},     {"x86-64 machine", 0x12, 0x3E},
        {"machine high byte", 0x13, 0x01},
    };
    for (const Change& change : refusals) {
        Bytes file = ElfHeader();
        file[change.at] = change.value;
        EXPECT_FALSE(IsLaunchableElf(file.data())) << change.what;
    }
}

TEST(ElfHeader, VisitsLoadableProgramHeadersInOrder) {
    Bytes file = ElfHeader();
    const std::uint32_t firstHeader = 0x40;
    file.resize(firstHeader + 3 * 0x20, 0);
    Put32(file, 0x1C, firstHeader);
    Put16(file, 0x2C, 3);
    const std::uint32_t types[] = {1, 4, 1};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::size_t header = firstHeader + 0x20 * i;
        Put32(file, header, types[i]);
        Put32(file, header + 0x04, 0x100 * (i + 1));        // p_offset
        Put32(file, header + 0x08, 0xDEAD0000);             // p_vaddr: not read
        Put32(file, header + 0x0C, 0x24000000 + 0x10 * i);  // p_paddr
        Put32(file, header + 0x10, 0x20 + i);               // p_filesz
        Put32(file, header + 0x14, 0x1000);                 // p_memsz: not read
    }
    std::vector<ElfSegment> seen;
    ForEachLoadableSegment(file.data(), [&](const ElfSegment& segment) { seen.push_back(segment); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].FileOffset, 0x100u);
    EXPECT_EQ(seen[0].Address, 0x24000000u);
    EXPECT_EQ(seen[0].FileSize, 0x20u);
    EXPECT_EQ(seen[1].FileOffset, 0x300u);
    EXPECT_EQ(seen[1].Address, 0x24000020u);
    EXPECT_EQ(seen[1].FileSize, 0x22u);
}

TEST(GwxImage, MagicBootAddressAndSectionRecords) {
    Bytes image(0x0C + 2 * 16, 0);
    Put32(image, 0, 0x00585747);
    Put32(image, 4, 0x24000000);
    Put32(image, 8, 2);
    Put32(image, 0x0C + 16, 0x24001000);
    Put32(image, 0x0C + 20, 0x800);
    Put32(image, 0x0C + 24, 0x2C);
    Put32(image, 0x0C + 28, 0x123);

    EXPECT_TRUE(IsGwxImage(image.data()));
    EXPECT_EQ(GwxBootAddr(image.data()), 0x24000000u);
    EXPECT_EQ(GwxSectionCount(image.data()), 2u);
    const GwxSection section = ReadGwxSection(image.data(), 1);
    EXPECT_EQ(section.Dest, 0x24001000u);
    EXPECT_EQ(section.UnpackedSize, 0x800u);
    EXPECT_EQ(section.Offset, 0x2Cu);
    EXPECT_EQ(section.StoredSize, 0x123u);

    image[3] = 0x01;
    EXPECT_FALSE(IsGwxImage(image.data()));
}

}  // namespace
