#pragma once
// The one stock image the patch admits: the whole internal-flash image from the start of
// bank 1, known by its length and its CRC-32 (the one of IEEE 802.3, zlib and PNG).
// Freestanding: the payload's compiler and the host's include it alike.
#include <stddef.h>
#include <stdint.h>

namespace quillmark::contract {

inline constexpr size_t kStockImageLength = 131072;
inline constexpr uint32_t kStockImageCrc = 0xEFAAEFE6;

}  // namespace quillmark::contract
