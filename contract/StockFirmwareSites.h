#pragma once
/* The one stock image's routines that the payload calls or stands in for, the stock RAM it
   reads, and the nineteen call sites that the patcher sends into the payload's entry table
   instead. Routine addresses carry the Thumb bit. The macros are shared with the payload's
   assembly. */
#define STOCK_RESET_HANDLER      0x08017A45 /* starts the stock firmware as from reset */
#define STOCK_DATA_INIT          0x0800721D /* returns behind call site 0x08017D82 */
#define STOCK_PASS_THROUGH       0x0800A40D /* reached with the caller's registers and stack */
#define STOCK_SERVICE            0x08009E55 /* keeps the stock firmware serviced */
#define STOCK_DELAY              0x08008409 /* waits between input polls */
#define STOCK_PRINT              0x08017409 /* vsnprintf-like: buffer, size, format, va_list */
#define STOCK_FLASH_INIT         0x08004F3D /* 0 on success */
#define STOCK_OSPI_COMMAND       0x08007B33 /* handle, command record, time-out */
#define STOCK_OSPI_RECEIVE       0x08007C5F /* handle, buffer, time-out */
#define STOCK_OSPI_TRANSMIT      0x08007BE9 /* handle, buffer, time-out */
#define STOCK_FLASH_STATUS_READ  0x08007767 /* handle, pointer to status byte */
#define STOCK_FLASH_STATUS_WRITE 0x0800778B /* handle, status value */

#ifndef __ASSEMBLER__
#include <stdint.h>

#include "PayloadImage.h"

namespace quillmark::contract {

// Stock RAM: the OCTOSPI driver handle (passed to the driver's routines), the button word,
// the core clock in Hz, and the two RGB565 frame buffers of 320 x 240 pixels, one of which
// LTDC layer 1 shows.
inline constexpr uint32_t kStockOspiHandle = 0x20010C40;
inline constexpr uint32_t kStockButtonWord = 0x20010E7C;
inline constexpr uint32_t kStockCoreClockWord = 0x200011E8;
inline constexpr uint32_t kStockFrameBufferA = 0x2401A000;
inline constexpr uint32_t kStockFrameBufferB = 0x2403F800;
inline constexpr uint32_t kStockFrameBufferSize = 0x25800;

// The stock firmware's own data fills the external flash's first megabyte, all that the
// stock device's chip holds; file system areas lie above it.
inline constexpr uint32_t kStockExternalDataEnd = kMappedFlashBase + 0x100000;

// The two Thumb-2 branches the call sites hold: BL (encoding T1) and B.W (encoding T4).
enum class Branch : uint8_t { BL, BW };

// The branch word at `site` that lands on `target`, first halfword in the low 16 bits
// (stored little-endian, that is the instruction's byte order). The displacement is
// relative to site + 4 and must be even and within +-16 MB.
constexpr uint32_t BranchWord(uint32_t site, uint32_t target, Branch branch) {
    const uint32_t offset = target - (site + 4);
    const uint32_t s = (offset >> 24) & 1;
    const uint32_t j1 = ~(((offset >> 23) & 1) ^ s) & 1;
    const uint32_t j2 = ~(((offset >> 22) & 1) ^ s) & 1;
    const uint32_t first = 0xF000 | s << 10 | ((offset >> 12) & 0x3FF);
    const uint32_t second = (branch == Branch::BL ? 0xD000u : 0x9000u) | j1 << 13 | j2 << 11 | ((offset >> 1) & 0x7FF);
    return first | second << 16;
}

// A call site of the stock firmware: the routine it branches to in the stock image and
// the entry-table slot the patch sends it to instead.
struct CallSite {
    uint32_t Address;
    uint32_t StockRoutine;  // with the Thumb bit
    Branch Kind;
    EntrySlot Slot;
};

inline constexpr CallSite kCallSites[] = {
    {0x080072C4, STOCK_SERVICE, Branch::BL, kMenuTriggerSlot},
    {0x08017D82, STOCK_DATA_INIT, Branch::BL, kDataInitSlot},
    {0x080061A4, STOCK_PASS_THROUGH, Branch::BL, kPassThroughSlot},
    {0x08006378, STOCK_PASS_THROUGH, Branch::BL, kPassThroughSlot},
    {0x08007422, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x0800749A, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x0800751A, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x0800759C, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x08007604, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x08007684, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x08007762, STOCK_OSPI_COMMAND, Branch::BW, kFlashCommandSlot},
    {0x080077D0, STOCK_OSPI_COMMAND, Branch::BW, kFlashCommandSlot},
    {0x08007852, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x08007888, STOCK_OSPI_COMMAND, Branch::BL, kFlashCommandSlot},
    {0x08004F98, STOCK_FLASH_STATUS_READ, Branch::BL, kFlashStatusReadSlot},
    {0x08004FF6, STOCK_FLASH_STATUS_READ, Branch::BL, kFlashStatusReadSlot},
    {0x08004FD8, STOCK_FLASH_STATUS_WRITE, Branch::BL, kFlashStatusWriteSlot},
    {0x08004828, STOCK_FLASH_INIT, Branch::BL, kFlashInitSlot},
    {0x08010602, STOCK_FLASH_INIT, Branch::BL, kFlashInitSlot},
};
static_assert(sizeof(kCallSites) / sizeof(kCallSites[0]) == 19);

// The branch word the patch writes at a call site, and the one the stock image holds there.
constexpr uint32_t PatchedBranchWord(const CallSite& site) {
    return BranchWord(site.Address, kPayloadAddress + site.Slot, site.Kind);
}
constexpr uint32_t StockBranchWord(const CallSite& site) {
    return BranchWord(site.Address, site.StockRoutine & ~1u, site.Kind);
}

// The reset vector's place in the image (the second word of the vector table) and what
// the patch writes there: the payload's start slot, in Thumb state.
inline constexpr uint32_t kResetVectorAddress = kFlashBank1.First + 4;
inline constexpr uint32_t kPatchedResetVector = (kPayloadAddress + kStartSlot) | 1;

}  // namespace quillmark::contract
#endif
