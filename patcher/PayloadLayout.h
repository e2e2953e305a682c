#pragma once
// Where the payload sits in the image and where its configuration block lies in it.
#include <cstddef>
#include <cstdint>

namespace quillmark {

// Image offset o is device address kFlashBase + o.
constexpr std::uint32_t kFlashBase = 0x08000000;

// The one stock image whose fixed offsets the patch relies on.
constexpr std::uint32_t kStockImageCrc = 0xEFAAEFE6;

constexpr std::size_t kPayloadImageOffset = 0x1A000;
constexpr std::uint32_t kPayloadAddr = kFlashBase + kPayloadImageOffset;
// The payload's first entry-table slot, in Thumb state: the patched reset vector.
constexpr std::uint32_t kPatchedResetVector = kPayloadAddr | 1;

// Offsets inside the payload.
constexpr std::size_t kEntryDataWordOffset = 0x0C;
constexpr std::size_t kMenuConfigOffset = 0x40;  // "CFG", version, then the rows
constexpr std::size_t kMenuConfigVersionOffset = kMenuConfigOffset + 3;
constexpr std::size_t kFileSystemRowsOffset = 0x44;
constexpr std::size_t kFirmwareRowsOffset = 0x64;
constexpr std::size_t kMenuConfigEnd = 0x84;
constexpr std::size_t kRowSize = 8;  // Addr, then Size or NameAddr
constexpr std::size_t kRowCount = 4;

}  // namespace quillmark
