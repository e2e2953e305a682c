#include "Launch.h"

#include <string.h>

#include "BootMailbox.h"
#include "DeviceMemory.h"
#include "ExecutableFormats.h"
#include "Lz4.h"
#include "SystemControl.h"

extern "C" [[noreturn]] void RunOnStack(uint32_t stackTop, void (*continuation)(const uint8_t*),
                                        const uint8_t* argument);

namespace {

// The copy runs on a stack at the top of AXI SRAM (kLaunchStackTop); an ELF program
// starts through the vector table at its bottom.
constexpr uint32_t kElfVectorTable = 0x24000000;

uint8_t* DeviceAddress(uint32_t address) { return reinterpret_cast<uint8_t*>(address); }

// The bytes from `file` to the end of the flash window that holds it; 0 outside flash.
uint32_t AvailableInFlash(const uint8_t* file) {
    const uint32_t address = reinterpret_cast<uint32_t>(file);
    AddressWindow window;
    if (!FindFlashWindow(address, ExternalFlashSize(), window)) return 0;
    return window.Last - address + 1;
}

[[noreturn]] void BootAfterReset(uint32_t vectorTable) {
    WriteBootMailbox(vectorTable);
    SystemReset();
}

[[noreturn]] void LoadElfAndBoot(const uint8_t* file) {
    ForEachLoadableSegment(file, [file](const ElfSegment& segment) {
        memcpy(DeviceAddress(segment.Address), file + segment.FileOffset, segment.FileSize);
    });
    BootAfterReset(kElfVectorTable);
}

[[noreturn]] void LoadGwxAndBoot(const uint8_t* image) {
    const uint32_t count = GwxSectionCount(image);
    for (uint32_t i = 0; i < count; ++i) {
        const GwxSection section = ReadGwxSection(image, i);
        if (section.UnpackedSize == section.StoredSize) {
            memcpy(DeviceAddress(section.Dest), image + section.Offset, section.StoredSize);
        } else {
            Lz4Unpack(image + section.Offset, section.StoredSize, DeviceAddress(section.Dest), section.UnpackedSize);
        }
    }
    BootAfterReset(GwxBootAddr(image));
}

}  // namespace

void LaunchFirmware(uint32_t vectorTable) {
    Quiesce();
    BootAfterReset(vectorTable);
}

void LaunchElf(const uint8_t* file) {
    const uint32_t available = AvailableInFlash(file);
    if (available < kElfHeaderSize || !IsLaunchableElf(file) || !ElfFitsMemory(file, available)) return;
    Quiesce();
    RunOnStack(kLaunchStackTop, LoadElfAndBoot, file);
}

void LaunchGwx(const uint8_t* image) {
    const uint32_t available = AvailableInFlash(image);
    if (available < kGwxHeaderSize || !IsGwxImage(image) || !GwxFitsMemory(image, available)) return;
    Quiesce();
    RunOnStack(kLaunchStackTop, LoadGwxAndBoot, image);
}
