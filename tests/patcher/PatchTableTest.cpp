// Decodes every word the patch table writes, with a Thumb-2 decoder of its own, and checks
// that it lands on the entry-table slot its site must enter.
#include "PatchTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::WordAt;

constexpr std::uint32_t kEntryTable = 0x0801A000;

enum class BranchKind { BL, BW };

struct Decoded {
    BranchKind Kind;
    std::uint32_t Target;
};

// ARMv7-M BL (T1) and B.W (T4); the first halfword is the low half of the stored word.
std::optional<Decoded> DecodeBranch(std::uint32_t word, std::uint32_t site) {
    const std::uint32_t first = word & 0xFFFF;
    const std::uint32_t second = word >> 16;
    if ((first & 0xF800) != 0xF000) return std::nullopt;
    BranchKind kind;
    if ((second & 0xD000) == 0xD000)
        kind = BranchKind::BL;
    else if ((second & 0xD000) == 0x9000)
        kind = BranchKind::BW;
    else
        return std::nullopt;
    const std::uint32_t s = (first >> 10) & 1;
    const std::uint32_t i1 = ~((second >> 13) ^ s) & 1;
    const std::uint32_t i2 = ~((second >> 11) ^ s) & 1;
    std::uint32_t offset = s << 24 | i1 << 23 | i2 << 22 | (first & 0x3FF) << 12 | (second & 0x7FF) << 1;
    if (s) offset |= 0xFE000000;  // sign extension from bit 24
    return Decoded{kind, site + 4 + offset};
}

struct Site {
    std::uint32_t Address;
    BranchKind Kind;
    std::uint32_t Slot;  // offset in the entry table
};

// The call sites and the slots they enter, as the payload's entry table lists them.
const Site kSites[] = {
    {0x08017D82, BranchKind::BL, 0x04}, {0x080072C4, BranchKind::BL, 0x08}, {0x080061A4, BranchKind::BL, 0x10},
    {0x08006378, BranchKind::BL, 0x10}, {0x08007422, BranchKind::BL, 0x14}, {0x0800749A, BranchKind::BL, 0x14},
    {0x0800751A, BranchKind::BL, 0x14}, {0x0800759C, BranchKind::BL, 0x14}, {0x08007604, BranchKind::BL, 0x14},
    {0x08007684, BranchKind::BL, 0x14}, {0x08007852, BranchKind::BL, 0x14}, {0x08007888, BranchKind::BL, 0x14},
    {0x08007762, BranchKind::BW, 0x14}, {0x080077D0, BranchKind::BW, 0x14}, {0x08004F98, BranchKind::BL, 0x18},
    {0x08004FF6, BranchKind::BL, 0x18}, {0x08004FD8, BranchKind::BL, 0x1C}, {0x08004828, BranchKind::BL, 0x20},
    {0x08010602, BranchKind::BL, 0x20},
};

Bytes PatchedStockImage() {
    Bytes image = test::StockImage();
    ApplyPatchTable(image);
    return image;
}

TEST(PatchTable, ResetVectorEntersTheStartRoutineInThumbState) {
    const Bytes image = PatchedStockImage();
    EXPECT_EQ(WordAt(image, 4), kEntryTable | 1);
    EXPECT_EQ(WordAt(image, 0), WordAt(test::StockImage(), 0)) << "initial stack pointer kept";
}

TEST(PatchTable, EverySiteBranchesToItsSlotKeepingItsKind) {
    const Bytes stock = test::StockImage();
    const Bytes image = PatchedStockImage();
    for (const auto& site : kSites) {
        SCOPED_TRACE(testing::Message() << std::hex << site.Address);
        const std::size_t offset = site.Address - 0x08000000;
        const auto patched = DecodeBranch(WordAt(image, offset), site.Address);
        ASSERT_TRUE(patched.has_value());
        EXPECT_EQ(patched->Target, kEntryTable + site.Slot);
        EXPECT_EQ(patched->Kind, site.Kind);
        // A call must stay a call and a jump a jump, or the return path breaks.
        const auto original = DecodeBranch(WordAt(stock, offset), site.Address);
        ASSERT_TRUE(original.has_value());
        EXPECT_EQ(original->Kind, site.Kind);
    }
}

TEST(PatchTable, TouchesNoOtherByte) {
    std::set<std::size_t> expected = {4, 5, 6, 7};
    for (const auto& site : kSites)
        for (std::size_t i = 0; i < 4; ++i) expected.insert(site.Address - 0x08000000 + i);
    const Bytes stock = test::StockImage();
    const Bytes image = PatchedStockImage();
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < image.size(); ++i)
        if (image[i] != stock[i]) changed.insert(i);
    // A patched byte may happen to equal its stock byte, so the changes are a subset.
    for (const std::size_t offset : changed) EXPECT_TRUE(expected.count(offset)) << std::hex << offset;
    EXPECT_EQ(kPatchTable.size(), 20u);
}

}  // namespace
}  // namespace quillmark
