#pragma once
// The rows of the payload's configuration block: read from the field texts, then written
// into the payload copy together with the entry-table data word and the names area.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "PatchProcedure.h"
#include "PayloadLayout.h"

namespace quillmark {

struct FileSystemRow {
    std::uint32_t Addr;
    std::uint32_t Size;
};

struct FirmwareRow {
    std::uint32_t Addr;
    std::string Name8;  // one byte per character (ToNameEncoding); empty: no name
};

struct MenuConfigRows {
    std::array<std::optional<FileSystemRow>, kRowCount> FileSystems;
    std::array<std::optional<FirmwareRow>, kRowCount> Firmwares;

    // The bytes the names take behind the payload, zero bytes included.
    std::size_t NamesAreaLength() const;
};

// File system rows 1 to 4, then firmware rows 1 to 4; the first bad field raises its message.
// A firmware name with a character that cannot be stored is refused, naming its row.
// A file system row with both texts empty and a firmware row with an empty address stay unset.
MenuConfigRows ParseMenuConfigRows(const PatchFields& fields);

// Writes the set rows, the entry-table data word (file system row 1's Addr) and the names
// behind the payload. The payload lies at kPayloadImageOffset; the caller guarantees that
// the image holds the payload and NamesAreaLength() bytes behind it.
void WriteMenuConfig(std::span<std::uint8_t> image, std::size_t payloadLength, const MenuConfigRows& rows);

}  // namespace quillmark
