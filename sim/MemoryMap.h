#pragma once
// Memories of the device and the fixed places of the stock firmware in them. Written from
// the chip's and the stock image's documentation on its own, on purpose: the model does not
// include the contract headers the payload and the patcher share (contract/), so that a fact
// written wrongly there fails a test (tests/sim/MemoryMapAgreementTest.cpp) instead of
// passing on both sides.
#include <cstdint>

namespace quillmark::sim {

struct MemoryWindow {
    std::uint32_t base;
    std::uint32_t size;
    constexpr std::uint32_t End() const { return base + size; }  // one past the last byte
};

inline constexpr MemoryWindow Itcm{0x00000000, 0x10000};
inline constexpr MemoryWindow FlashBank1{0x08000000, 0x40000};
inline constexpr MemoryWindow FlashBank2{0x08100000, 0x40000};
inline constexpr MemoryWindow Dtcm{0x20000000, 0x20000};
inline constexpr MemoryWindow AxiSram{0x24000000, 0x100000};
inline constexpr MemoryWindow AhbSram{0x30000000, 0x20000};
inline constexpr MemoryWindow SrdSram{0x38000000, 0x8000};
inline constexpr std::uint32_t ExternalFlashBase = 0x90000000;
// The payload's place in internal flash, as far as its link lets it grow: code running
// here is the payload's own.
inline constexpr MemoryWindow PayloadCode{0x0801A000, 0x4000};
// The DTCM the stock firmware leaves to the payload: a block the payload zero-fills at every
// start of the stock firmware, then a block it never clears.
inline constexpr MemoryWindow PayloadZeroRam{0x20011330, 0xBFC};
inline constexpr MemoryWindow PayloadKeptRam{0x20011F2C, 0x18};

// Stock firmware RAM and routines (routine addresses carry the Thumb bit).
namespace stock {
inline constexpr std::uint32_t ResetHandler = 0x08017A45;
inline constexpr std::uint32_t DataInit = 0x0800721D;
inline constexpr std::uint32_t PassThrough = 0x0800A40D;
inline constexpr std::uint32_t Service = 0x08009E55;
inline constexpr std::uint32_t Delay = 0x08008409;
inline constexpr std::uint32_t Print = 0x08017409;
inline constexpr std::uint32_t FlashInit = 0x08004F3D;
inline constexpr std::uint32_t OspiCommand = 0x08007B33;
inline constexpr std::uint32_t OspiReceive = 0x08007C5F;
inline constexpr std::uint32_t OspiTransmit = 0x08007BE9;
inline constexpr std::uint32_t FlashStatusRead = 0x08007767;
inline constexpr std::uint32_t FlashStatusWrite = 0x0800778B;

inline constexpr std::uint32_t OspiHandle = 0x20010C40;
inline constexpr std::uint32_t ButtonWord = 0x20010E7C;
inline constexpr std::uint32_t CoreClockWord = 0x200011E8;
inline constexpr std::uint32_t FrameBuffer1 = 0x2401A000;
inline constexpr std::uint32_t FrameBuffer2 = 0x2403F800;
inline constexpr std::uint32_t FrameBufferSize = 0x25800;

// The call sites the patch sends into the payload, by the hook they enter there.
inline constexpr std::uint32_t DataInitSite = 0x08017D82;
inline constexpr std::uint32_t MenuTriggerSite = 0x080072C4;
inline constexpr std::uint32_t PassThroughSites[] = {0x080061A4, 0x08006378};
inline constexpr std::uint32_t FlashCommandSites[] = {0x08007422, 0x0800749A, 0x0800751A, 0x0800759C, 0x08007604,
                                                      0x08007684, 0x08007762, 0x080077D0, 0x08007852, 0x08007888};
inline constexpr std::uint32_t FlashStatusReadSites[] = {0x08004F98, 0x08004FF6};
inline constexpr std::uint32_t FlashStatusWriteSite = 0x08004FD8;
inline constexpr std::uint32_t FlashInitSites[] = {0x08004828, 0x08010602};
}  // namespace stock

// The boot mailbox at the top of DTCM.
inline constexpr std::uint32_t MailboxMagicAddress = 0x2001FFF8;
inline constexpr std::uint32_t MailboxTargetAddress = 0x2001FFFC;
inline constexpr std::uint32_t MailboxMagic = 0x544F4F42;  // "BOOT"

}  // namespace quillmark::sim
