#pragma once
#include <cstdint>
#include <span>

namespace quillmark {

// The standard CRC-32 (IEEE 802.3, zlib, PNG) over every byte.
std::uint32_t StreamCrc32(std::span<const std::uint8_t> bytes);

}  // namespace quillmark
