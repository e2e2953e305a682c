#pragma once
// Reading the two launchable file formats in place: ELF32 executables and GWX
// images. Pure logic over the file's bytes; no hardware access.
#include <stdint.h>

#include "LittleEndian.h"
#include "MemoryWindows.h"

// --- What a launch may touch ---
// A launch reads its file only inside the flash window that holds it, and writes only
// RAM clear of the stack it copies on and of the boot mailbox: a file that names
// anything else is refused like a wrong header, before the system is touched.

// The stack the copy runs on, and the part of it a launch keeps clear.
constexpr uint32_t kLaunchStackTop = 0x240FFFF8;
constexpr AddressWindow kLaunchStackReserve{0x240FFC00, 0x240FFFFF};

// `size` bytes from `first` lie in one RAM window and clear of the launch stack and the
// boot mailbox. Nothing to write always fits.
bool IsLaunchDestination(uint32_t first, uint32_t size);

// --- ELF32 ---

constexpr uint32_t kElfHeaderSize = 0x34;

// A 32-bit little-endian ARM executable with the identification bytes. Reads the
// header's kElfHeaderSize bytes.
bool IsLaunchableElf(const uint8_t* file);

// The program header table and every loadable segment lie within the `available` bytes
// from the file's start, and every segment's destination is a launch destination.
bool ElfFitsMemory(const uint8_t* file, uint32_t available);

struct ElfSegment {
    uint32_t FileOffset;
    uint32_t Address;  // p_paddr: where the segment is loaded
    uint32_t FileSize;
};

constexpr uint32_t kElfProgramHeaderSize = 0x20;
inline uint32_t ElfFirstProgramHeader(const uint8_t* file) { return ReadLE32(file + 0x1C); }
inline uint32_t ElfProgramHeaderCount(const uint8_t* file) { return ReadLE16(file + 0x2C); }

// Calls `load` for each loadable program header, in header order.
template <typename Load>
void ForEachLoadableSegment(const uint8_t* file, Load load) {
    constexpr uint32_t kLoadable = 1;
    const uint32_t firstHeader = ElfFirstProgramHeader(file);
    const uint32_t headerCount = ElfProgramHeaderCount(file);
    for (uint32_t i = 0; i < headerCount; ++i) {
        const uint8_t* header = file + firstHeader + kElfProgramHeaderSize * i;
        if (ReadLE32(header) != kLoadable) continue;
        load(ElfSegment{ReadLE32(header + 0x04), ReadLE32(header + 0x0C), ReadLE32(header + 0x10)});
    }
}

// --- GWX ---

constexpr uint32_t kGwxHeaderSize = 0x0C;

// The magic word; reads the first kGwxHeaderSize bytes.
bool IsGwxImage(const uint8_t* image);
// The section table and every section's stored bytes lie within the `available` bytes
// from the image's start, every section's destination is a launch destination, and
// the boot address is word-aligned (the start routine reads its vector table by words).
bool GwxFitsMemory(const uint8_t* image, uint32_t available);
inline uint32_t GwxBootAddr(const uint8_t* image) { return ReadLE32(image + 0x04); }
inline uint32_t GwxSectionCount(const uint8_t* image) { return ReadLE32(image + 0x08); }

struct GwxSection {
    uint32_t Dest;
    uint32_t UnpackedSize;
    uint32_t Offset;      // from the image's start
    uint32_t StoredSize;  // equal to UnpackedSize when stored uncompressed, else an LZ4 block
};
GwxSection ReadGwxSection(const uint8_t* image, uint32_t index);
