#pragma once
// The device's address windows the payload tests addresses against (bounds inclusive).
#include <stdint.h>

struct AddressWindow {
  uint32_t First;
  uint32_t Last;
  bool Contains(uint32_t address) const { return address >= First && address <= Last; }
};

constexpr AddressWindow kFlashBank1{0x08000000, 0x0803FFFF};
constexpr AddressWindow kFlashBank2{0x08100000, 0x0813FFFF};
constexpr uint32_t kMappedFlashBase = 0x90000000;

inline bool IsInternalFlash(uint32_t address) {
  return kFlashBank1.Contains(address) || kFlashBank2.Contains(address);
}

// ITCM, DTCM, AXI SRAM and AHB SRAM.
inline constexpr AddressWindow kRamWindows[] = {
    {0x00000000, 0x0000FFFF}, {0x20000000, 0x2001FFFF}, {0x24000000, 0x240FFFFF}, {0x30000000, 0x3001FFFF}};

inline bool IsRamWindow(uint32_t address) {
  for (const AddressWindow& window : kRamWindows) {
    if (window.Contains(address)) return true;
  }
  return false;
}

// External flash size in bytes from OCTOSPI1_DCR1's DEVSIZE field: 2^(DEVSIZE + 1).
inline uint64_t FlashSizeFromDcr1(uint32_t dcr1) { return 1ull << (((dcr1 >> 16) & 0x1F) + 1); }

// The memory-mapped external flash, 0x90000000 onwards for `flashSize` bytes. Kept out
// of line: the 64-bit arithmetic is larger than a call.
[[gnu::noinline]] inline AddressWindow MappedFlashWindow(uint64_t flashSize) {
  const uint64_t last = kMappedFlashBase + flashSize - 1;
  return {kMappedFlashBase, last > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(last)};
}

// The window of internal flash or mapped flash that holds `address`, if any.
inline bool FindFlashWindow(uint32_t address, uint64_t flashSize, AddressWindow& window) {
  const AddressWindow candidates[] = {kFlashBank1, kFlashBank2, MappedFlashWindow(flashSize)};
  for (const AddressWindow& candidate : candidates) {
    if (candidate.Contains(address)) {
      window = candidate;
      return true;
    }
  }
  return false;
}
