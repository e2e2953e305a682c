#pragma once
// Where the payload sits in the image and where its configuration block lies in it, as
// offsets into the image and the payload for the patcher's byte work.
#include <cstddef>
#include <cstdint>

#include "PayloadImage.h"
#include "StockFirmwareSites.h"
#include "StockImage.h"

namespace quillmark {

// Image offset o is device address kFlashBase + o.
constexpr std::uint32_t kFlashBase = contract::kFlashBank1.First;

// The one stock image whose fixed offsets the patch relies on.
constexpr std::uint32_t kStockImageCrc = contract::kStockImageCrc;

constexpr std::uint32_t kPayloadAddr = contract::kPayloadAddress;
constexpr std::size_t kPayloadImageOffset = kPayloadAddr - kFlashBase;
// The payload's first entry-table slot, in Thumb state: the patched reset vector.
constexpr std::uint32_t kPatchedResetVector = contract::kPatchedResetVector;

// Offsets inside the payload.
constexpr std::size_t kEntryDataWordOffset = contract::kEntryDataWordOffset;
constexpr std::size_t kMenuConfigOffset = contract::kMenuConfigOffset;  // "CFG", version, then the rows
constexpr std::size_t kMenuConfigVersionOffset = kMenuConfigOffset + offsetof(contract::TMenuConfig, Version);
constexpr std::size_t kFileSystemRowsOffset = kMenuConfigOffset + offsetof(contract::TMenuConfig, FileSystems);
constexpr std::size_t kFirmwareRowsOffset = kMenuConfigOffset + offsetof(contract::TMenuConfig, Firmwares);
constexpr std::size_t kMenuConfigEnd = kMenuConfigOffset + sizeof(contract::TMenuConfig);
constexpr std::size_t kRowSize = sizeof(contract::TFileSystemEntry);  // Addr, then Size or NameAddr
constexpr std::size_t kRowCount = contract::kMenuConfigRows;

}  // namespace quillmark
