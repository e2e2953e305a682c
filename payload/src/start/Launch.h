#pragma once
// Starting another program: always through the boot mailbox and a system reset,
// so the program begins from a clean reset state with its image in place.
#include <stdint.h>

// C names: the device model calls these directly by their symbols in payload.elf.
extern "C" {

// Starts the firmware image whose vector table is at `vectorTable`.
[[noreturn]] void LaunchFirmware(uint32_t vectorTable);

// Copies the loadable segments of the ELF file and starts it through the vector
// table at the start of AXI SRAM. Returns, with nothing changed, when the header is
// refused or the file names memory a launch may not touch (ExecutableFormats.h).
void LaunchElf(const uint8_t* file);

// Copies or unpacks the sections of the GWX image and starts its boot address.
// Returns, with nothing changed, when the magic word is missing or the image names
// memory a launch may not touch (ExecutableFormats.h).
void LaunchGwx(const uint8_t* image);
}
