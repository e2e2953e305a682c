#include "FileRecords.h"

namespace {
// The four bytes of each suffix read as one little-endian word.
constexpr uint32_t kElfSuffix = 0x666C652E;  // ".elf"
constexpr uint32_t kGwxSuffix = 0x7877672E;  // ".gwx"
}  // namespace

FileKind FileKindFromName(const char* name, uint32_t length) {
    uint32_t dot = length;
    for (uint32_t i = 0; i < length; ++i) {
        if (name[i] == '.') dot = i;
    }
    if (length - dot != 4) return FileKind::None;
    const uint32_t suffix = ReadLE32(reinterpret_cast<const uint8_t*>(name + dot));
    if (suffix == kElfSuffix) return FileKind::Elf;
    if (suffix == kGwxSuffix) return FileKind::Gwx;
    return FileKind::None;
}

bool ContentsInFlash(uint32_t first, uint32_t size, uint64_t flashSize) {
    AddressWindow window;
    if (!FindFlashWindow(first, flashSize, window)) return false;
    // The last byte, first + size - 1, in the same window (`first` lies in it, so nothing
    // wraps round). An empty file counts as ending just before it starts.
    return size == 0 ? first > window.First : size - 1 <= window.Last - first;
}
