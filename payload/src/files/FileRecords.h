#pragma once
// FILE record chains in a file system area, and which of their files the launcher
// can start. Pure logic over device memory reached through a `Memory` object whose
// At(address) gives a pointer to the byte at a device address.
#include <stdint.h>

#include "LittleEndian.h"
#include "MemoryWindows.h"

enum class FileKind : uint8_t { None, Elf, Gwx };

// ".elf" or ".gwx" (lower case) from the name's last "." to its end.
FileKind FileKindFromName(const char* name, uint32_t length);

// Whether a file's contents, `size` bytes from `first`, lie within one flash window.
bool ContentsInFlash(uint32_t first, uint32_t size, uint64_t flashSize);

namespace file_record {
constexpr uint32_t kMagic = 0x454C4946;  // "FILE"
constexpr uint32_t kHeaderSize = 0x12;   // magic up to the name offset
inline uint16_t Length(const uint8_t* record) { return ReadLE16(record + 0x04); }
inline bool Skipped(const uint8_t* record) { return record[0x06] != 0; }
inline uint32_t DataSize(const uint8_t* record) { return ReadLE32(record + 0x08); }
inline uint32_t DataOffset(const uint8_t* record) { return ReadLE32(record + 0x0C); }
inline uint16_t NameOffset(const uint8_t* record) { return ReadLE16(record + 0x10); }
}  // namespace file_record

// Length of the NUL-terminated text at `address`, which must end inside `window`.
template <typename Memory>
bool BoundedTextLength(const Memory& memory, const AddressWindow& window, uint32_t address, uint32_t& length) {
    if (!window.Contains(address)) return false;
    const char* text = reinterpret_cast<const char*>(memory.At(address));
    const uint32_t available = window.Last - address + 1;
    for (length = 0; length < available; ++length) {
        if (text[length] == '\0') return true;
    }
    return false;
}

// Walks the chain that starts at `area` and calls visit(recordAddress, name)
// for each record the launcher lists. The walk stops at the first position without
// the magic word, at a record length of 0, and at a record or name that would run
// past the end of the area's window; files of another kind, skipped records and
// contents outside flash are passed over.
template <typename Memory, typename Visit>
void WalkFileChain(const Memory& memory, uint32_t area, uint64_t flashSize, Visit visit) {
    AddressWindow window;
    if (!FindFlashWindow(area, flashSize, window)) return;
    for (uint32_t address = area;;) {
        if (!window.Contains(address) || window.Last - address < file_record::kHeaderSize - 1) return;
        const uint8_t* record = memory.At(address);
        if (ReadLE32(record) != file_record::kMagic) return;
        const uint16_t length = file_record::Length(record);
        if (length == 0) return;

        if (!file_record::Skipped(record)) {
            const uint32_t nameAddress = address + file_record::NameOffset(record);
            uint32_t nameLength;
            if (!BoundedTextLength(memory, window, nameAddress, nameLength)) return;
            const char* name = reinterpret_cast<const char*>(memory.At(nameAddress));
            const FileKind kind = FileKindFromName(name, nameLength);
            if (kind != FileKind::None &&
                ContentsInFlash(area + file_record::DataOffset(record), file_record::DataSize(record), flashSize)) {
                visit(address, name);
            }
        }
        if (window.Last - address < length) return;  // the next record would lie beyond the window
        address += length;
    }
}
