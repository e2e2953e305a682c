#include "ImageBytes.h"

#include <algorithm>

namespace quillmark {

std::uint32_t ReadLongLE(std::span<const std::uint8_t> buffer, std::size_t offset) {
    return static_cast<std::uint32_t>(buffer[offset]) | static_cast<std::uint32_t>(buffer[offset + 1]) << 8 |
           static_cast<std::uint32_t>(buffer[offset + 2]) << 16 | static_cast<std::uint32_t>(buffer[offset + 3]) << 24;
}

void WriteLongLE(std::span<std::uint8_t> buffer, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) buffer[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteAnsiZ(std::span<std::uint8_t> buffer, std::size_t offset, std::string_view text8) {
    std::copy(text8.begin(), text8.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    buffer[offset + text8.size()] = 0;
}

}  // namespace quillmark
