#include "PatchTable.h"

#include "ImageBytes.h"
#include "PayloadLayout.h"

namespace quillmark {

// Words 2 to 20 are Thumb-2 BL (T1) or B.W (T4), first halfword in the low 16 bits, each
// relative to its site + 4 and landing on the entry-table slot noted.
constexpr std::array<PatchWord, 20> kPatchWords{{
    {0x00004, kPatchedResetVector},  // reset vector -> +0x00 start routine
    {0x072C4, 0xFEA0F012},           // BL  -> +0x08 MenuTriggerHook
    {0x17D82, 0xF93FF002},           // BL  -> +0x04 DataInitHook
    {0x061A4, 0xFF34F013},           // BL  -> +0x10 PassThroughHook
    {0x06378, 0xFE4AF013},           // BL  -> +0x10 PassThroughHook
    {0x07422, 0xFDF7F012},           // BL  -> +0x14 FlashCommandHook
    {0x0749A, 0xFDBBF012},           // BL  -> +0x14 FlashCommandHook
    {0x0751A, 0xFD7BF012},           // BL  -> +0x14 FlashCommandHook
    {0x0759C, 0xFD3AF012},           // BL  -> +0x14 FlashCommandHook
    {0x07604, 0xFD06F012},           // BL  -> +0x14 FlashCommandHook
    {0x07684, 0xFCC6F012},           // BL  -> +0x14 FlashCommandHook
    {0x07762, 0xBC57F012},           // B.W -> +0x14 FlashCommandHook
    {0x077D0, 0xBC20F012},           // B.W -> +0x14 FlashCommandHook
    {0x07852, 0xFBDFF012},           // BL  -> +0x14 FlashCommandHook
    {0x07888, 0xFBC4F012},           // BL  -> +0x14 FlashCommandHook
    {0x04F98, 0xF83EF015},           // BL  -> +0x18 FlashStatusReadHook
    {0x04FF6, 0xF80FF015},           // BL  -> +0x18 FlashStatusReadHook
    {0x04FD8, 0xF820F015},           // BL  -> +0x1C FlashStatusWriteHook
    {0x04828, 0xFBFAF015},           // BL  -> +0x20 FlashInitHook
    {0x10602, 0xFD0DF009},           // BL  -> +0x20 FlashInitHook
}};

// The table's words are those the call sites of the stock firmware give, site by site.
constexpr bool MatchesTheCallSites(const std::array<PatchWord, 20>& table) {
    if (table[0].ImageOffset != contract::kResetVectorAddress - kFlashBase || table[0].Word != kPatchedResetVector)
        return false;
    for (std::size_t i = 0; i < std::size(contract::kCallSites); ++i) {
        const contract::CallSite& site = contract::kCallSites[i];
        if (table[i + 1].ImageOffset != site.Address - kFlashBase ||
            table[i + 1].Word != contract::PatchedBranchWord(site))
            return false;
    }
    return table.size() == std::size(contract::kCallSites) + 1;
}
static_assert(MatchesTheCallSites(kPatchWords));

const std::array<PatchWord, 20> kPatchTable = kPatchWords;

void ApplyPatchTable(std::span<std::uint8_t> image) {
    for (const auto& patch : kPatchTable) WriteLongLE(image, patch.ImageOffset, patch.Word);
}

}  // namespace quillmark
