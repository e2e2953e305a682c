#pragma once
// The device's address windows the payload tests addresses against (bounds inclusive).
#include <stdint.h>

#include "DeviceMemoryMap.h"

using quillmark::contract::AddressWindow;
using quillmark::contract::kFlashBank1;
using quillmark::contract::kFlashBank2;
using quillmark::contract::kMappedFlashBase;
using quillmark::contract::kRamWindows;

inline bool IsInternalFlash(uint32_t address) { return kFlashBank1.Contains(address) || kFlashBank2.Contains(address); }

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
