// Checks the built payload.bin against the layout the patcher and the stock image
// rely on, as the contract gives it. Branches are decoded here from the instruction
// encoding, independently of how the payload was assembled.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "PayloadImage.h"

namespace {

using namespace quillmark::contract;

std::vector<std::uint8_t> ReadPayload() {
    std::ifstream file(QUILLMARK_PAYLOAD_BIN, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint16_t Half(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Half(bytes, offset) | static_cast<std::uint32_t>(Half(bytes, offset + 2)) << 16;
}

// Target of the Thumb-2 B.W (encoding T4) at `offset`, or nothing if it is not one.
std::optional<std::uint32_t> BranchWideTarget(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    const std::uint32_t first = Half(bytes, offset);
    const std::uint32_t second = Half(bytes, offset + 2);
    if ((first & 0xF800) != 0xF000 || (second & 0xD000) != 0x9000) return std::nullopt;
    const std::uint32_t s = (first >> 10) & 1;
    const std::uint32_t i1 = ~(((second >> 13) & 1) ^ s) & 1;
    const std::uint32_t i2 = ~(((second >> 11) & 1) ^ s) & 1;
    std::uint32_t imm = s << 24 | i1 << 23 | i2 << 22 | (first & 0x3FF) << 12 | (second & 0x7FF) << 1;
    if (s != 0) imm |= 0xFE000000;  // sign-extend the 25-bit displacement
    return kPayloadAddress + static_cast<std::uint32_t>(offset) + 4 + imm;
}

class PayloadLayout : public ::testing::Test {
protected:
    std::vector<std::uint8_t> FPayload = ReadPayload();
};

// Its size budget is the linker script's: an image too large does not link.
TEST_F(PayloadLayout, HoldsCodeAfterItsHeader) { ASSERT_GT(FPayload.size(), kCodeOffset); }

TEST_F(PayloadLayout, EverySlotIsABranchIntoTheCodeRegion) {
    const std::uint32_t codeBegin = kPayloadAddress + kCodeOffset;
    const std::uint32_t codeEnd = kPayloadAddress + static_cast<std::uint32_t>(FPayload.size());
    for (std::size_t slot : kEntrySlots) {
        SCOPED_TRACE(testing::Message() << "slot +0x" << std::hex << slot);
        const auto target = BranchWideTarget(FPayload, slot);
        ASSERT_TRUE(target.has_value()) << "not a B.W";
        EXPECT_GE(*target, codeBegin);
        EXPECT_LT(*target, codeEnd);
        EXPECT_EQ(*target % 2, 0u);
    }
}

TEST_F(PayloadLayout, DataWordAndReservedAreasAreZero) {
    EXPECT_EQ(Word(FPayload, kEntryDataWordOffset), 0u);
    for (std::size_t offset = kEntryTableSize; offset < kMenuConfigOffset; ++offset)
        EXPECT_EQ(FPayload.at(offset), 0) << offset;
    for (std::size_t offset = kMenuConfigOffset + sizeof(TMenuConfig); offset < kCodeOffset; ++offset)
        EXPECT_EQ(FPayload.at(offset), 0) << offset;
}

TEST_F(PayloadLayout, MenuConfigIsBuiltWithMagicVersionAndEmptyRows) {
    for (std::size_t i = 0; i < std::size(kMenuConfigMagic); ++i)
        EXPECT_EQ(FPayload.at(kMenuConfigOffset + i), kMenuConfigMagic[i]) << i;
    EXPECT_EQ(FPayload.at(kMenuConfigOffset + offsetof(TMenuConfig, Version)), kMenuConfigVersion);
    for (std::size_t offset = kMenuConfigOffset + offsetof(TMenuConfig, FileSystems);
         offset < kMenuConfigOffset + sizeof(TMenuConfig); ++offset)
        EXPECT_EQ(FPayload.at(offset), 0) << offset;
}

// The decoder itself, against encodings worked out by hand, so a wrong decoder
// cannot make the slot test pass.
TEST(BranchDecoder, DecodesForwardAndBackwardBranches) {
    // At 0x0801A000: f000 b85e is B.W 0x0801A0C0; f7ea bf13 at +0x112 is B.W 0x08004F3C.
    std::vector<std::uint8_t> code(0x120, 0);
    const std::uint8_t forward[] = {0x00, 0xF0, 0x5E, 0xB8};
    const std::uint8_t backward[] = {0xEA, 0xF7, 0x13, 0xBF};
    const std::uint8_t branchWithLink[] = {0x00, 0xF0, 0x5E, 0xF8};
    std::copy(std::begin(forward), std::end(forward), code.begin());
    std::copy(std::begin(backward), std::end(backward), code.begin() + 0x112);
    std::copy(std::begin(branchWithLink), std::end(branchWithLink), code.begin() + 0x8);
    EXPECT_EQ(BranchWideTarget(code, 0), 0x0801A0C0u);
    EXPECT_EQ(BranchWideTarget(code, 0x112), 0x08004F3Cu);
    EXPECT_FALSE(BranchWideTarget(code, 0x8).has_value());
    EXPECT_FALSE(BranchWideTarget(code, 0x4).has_value());
}

}  // namespace
