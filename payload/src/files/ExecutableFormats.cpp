#include "ExecutableFormats.h"

namespace {
constexpr uint32_t kElfMagic = 0x464C457F;  // 0x7F 'E' 'L' 'F'
constexpr uint8_t kElfClass32 = 1;
constexpr uint16_t kElfTypeExecutable = 2;
constexpr uint16_t kElfMachineArm = 0x28;
constexpr uint32_t kGwxMagic = 0x00585747;  // "GWX" and 0
constexpr uint32_t kGwxFirstSection = 0x0C;
constexpr uint32_t kGwxSectionSize = 16;
constexpr AddressWindow kBootMailbox{0x2001FFF8, 0x2001FFFF};

// `count` items of `itemSize` bytes from `offset` lie within `available` bytes.
bool FitsIn(uint32_t available, uint32_t offset, uint32_t count, uint32_t itemSize = 1) {
    return offset <= available && uint64_t{count} * itemSize <= available - offset;
}

bool Overlaps(uint32_t first, uint32_t last, const AddressWindow& window) {
    return first <= window.Last && window.First <= last;
}
}  // namespace

bool IsLaunchDestination(uint32_t first, uint32_t size) {
    if (size == 0) return true;
    const uint32_t last = first + size - 1;
    if (last < first) return false;  // past the end of the address space
    for (const AddressWindow& ram : kRamWindows) {
        if (ram.Contains(first) && ram.Contains(last)) {
            return !Overlaps(first, last, kLaunchStackReserve) && !Overlaps(first, last, kBootMailbox);
        }
    }
    return false;
}

bool IsLaunchableElf(const uint8_t* file) {
    return ReadLE32(file) == kElfMagic && file[4] == kElfClass32 && ReadLE16(file + 0x10) == kElfTypeExecutable &&
           ReadLE16(file + 0x12) == kElfMachineArm;
}

bool ElfFitsMemory(const uint8_t* file, uint32_t available) {
    if (!FitsIn(available, ElfFirstProgramHeader(file), ElfProgramHeaderCount(file), kElfProgramHeaderSize))
        return false;
    bool fits = true;
    ForEachLoadableSegment(file, [&](const ElfSegment& segment) {
        fits = fits && FitsIn(available, segment.FileOffset, segment.FileSize) &&
               IsLaunchDestination(segment.Address, segment.FileSize);
    });
    return fits;
}

bool IsGwxImage(const uint8_t* image) { return ReadLE32(image) == kGwxMagic; }

bool GwxFitsMemory(const uint8_t* image, uint32_t available) {
    if (GwxBootAddr(image) % 4 != 0) return false;
    const uint32_t count = GwxSectionCount(image);
    if (!FitsIn(available, kGwxFirstSection, count, kGwxSectionSize)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const GwxSection section = ReadGwxSection(image, i);
        if (!FitsIn(available, section.Offset, section.StoredSize) ||
            !IsLaunchDestination(section.Dest, section.UnpackedSize))
            return false;
    }
    return true;
}

GwxSection ReadGwxSection(const uint8_t* image, uint32_t index) {
    const uint8_t* record = image + kGwxFirstSection + kGwxSectionSize * index;
    return {ReadLE32(record), ReadLE32(record + 4), ReadLE32(record + 8), ReadLE32(record + 12)};
}
