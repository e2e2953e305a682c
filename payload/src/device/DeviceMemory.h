#pragma once
// Device memory as the pure walkers see it: a device address is a pointer.
#include <stdint.h>

#include "MemoryWindows.h"
#include "Registers.h"

struct DeviceMemory {
    const uint8_t* At(uint32_t address) const { return reinterpret_cast<const uint8_t*>(address); }
};

inline uint32_t ReadDeviceWord(uint32_t address) { return *reinterpret_cast<const volatile uint32_t*>(address); }

// Size of the external flash as the controller is set up now. Kept out of line: the
// 64-bit shift is larger than a call.
[[gnu::noinline]] inline uint64_t ExternalFlashSize() { return FlashSizeFromDcr1(Reg32(OCTOSPI1_DCR1)); }
