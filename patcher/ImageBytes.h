#pragma once
// Little-endian words and zero-terminated 8-bit texts inside an image buffer. The caller
// guarantees the room: nothing here tests bounds.
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmark {

std::uint32_t ReadLongLE(std::span<const std::uint8_t> buffer, std::size_t offset);

// The four bytes of the value, least significant first; the offset need not be aligned.
void WriteLongLE(std::span<std::uint8_t> buffer, std::size_t offset, std::uint32_t value);

// The text's bytes, then one zero byte.
void WriteAnsiZ(std::span<std::uint8_t> buffer, std::size_t offset, std::string_view text8);

}  // namespace quillmark
