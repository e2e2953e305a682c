// Decodes every word the patch table writes, with a Thumb-2 decoder of its own, and checks
// that it lands on the entry-table slot its site must enter.
#include "PatchTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "PayloadLayout.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::WordAt;

constexpr std::uint32_t kEntryTable = kPayloadAddr;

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

BranchKind KindOf(const contract::CallSite& site) {
    return site.Kind == contract::Branch::BL ? BranchKind::BL : BranchKind::BW;
}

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
    for (const contract::CallSite& site : contract::kCallSites) {
        SCOPED_TRACE(testing::Message() << std::hex << site.Address);
        const std::size_t offset = site.Address - kFlashBase;
        const auto patched = DecodeBranch(WordAt(image, offset), site.Address);
        ASSERT_TRUE(patched.has_value());
        EXPECT_EQ(patched->Target, kEntryTable + site.Slot);
        EXPECT_EQ(patched->Kind, KindOf(site));
        // A call must stay a call and a jump a jump, or the return path breaks.
        const auto original = DecodeBranch(WordAt(stock, offset), site.Address);
        ASSERT_TRUE(original.has_value());
        EXPECT_EQ(original->Kind, KindOf(site));
    }
}

TEST(PatchTable, TouchesNoOtherByte) {
    std::set<std::size_t> expected = {4, 5, 6, 7};
    for (const contract::CallSite& site : contract::kCallSites)
        for (std::size_t i = 0; i < 4; ++i) expected.insert(site.Address - kFlashBase + i);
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
