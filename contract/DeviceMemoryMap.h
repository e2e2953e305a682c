#pragma once
// The device's memory windows and the payload's place in internal flash, as both the
// payload and the desktop programs use them. Freestanding: the payload's compiler and the
// host's include it alike.
#include <stdint.h>

namespace quillmark::contract {

// An address window, both bounds inclusive.
struct AddressWindow {
    uint32_t First;
    uint32_t Last;
    constexpr bool Contains(uint32_t address) const { return address >= First && address <= Last; }
    constexpr uint32_t Size() const { return Last - First + 1; }
};

// Internal flash: two banks of 256 KB.
inline constexpr AddressWindow kFlashBank1{0x08000000, 0x0803FFFF};
inline constexpr AddressWindow kFlashBank2{0x08100000, 0x0813FFFF};

// RAM: ITCM, DTCM, AXI SRAM and AHB SRAM.
inline constexpr AddressWindow kItcm{0x00000000, 0x0000FFFF};
inline constexpr AddressWindow kDtcm{0x20000000, 0x2001FFFF};
inline constexpr AddressWindow kAxiSram{0x24000000, 0x240FFFFF};
inline constexpr AddressWindow kAhbSram{0x30000000, 0x3001FFFF};
inline constexpr AddressWindow kRamWindows[] = {kItcm, kDtcm, kAxiSram, kAhbSram};

// The external flash, memory-mapped by OCTOSPI1 from here for the chip's size, at most up
// to the last address of the window.
inline constexpr uint32_t kMappedFlashBase = 0x90000000;
inline constexpr uint32_t kMappedFlashLast = 0x9FFFFFFF;

// The external flash chips the payload sets the controller up for, by the capacity code of
// their JEDEC identification (the chip holds 2^code bytes): 1 MB to 64 MB.
inline constexpr uint8_t kSmallestFlashCapacityCode = 0x14;
inline constexpr uint8_t kLargestFlashCapacityCode = 0x1A;
inline constexpr uint32_t kSmallestFlashChip = uint32_t{1} << kSmallestFlashCapacityCode;
inline constexpr uint32_t kLargestFlashChip = uint32_t{1} << kLargestFlashCapacityCode;

}  // namespace quillmark::contract
