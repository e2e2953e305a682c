#include "Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace quillmark {

std::uint32_t StreamCrc32(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes lengths as uInt; feed it in pieces that always fit.
    constexpr std::size_t kPiece = 1u << 30;
    while (!bytes.empty()) {
        const std::size_t length = std::min(bytes.size(), kPiece);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(length));
        bytes = bytes.subspan(length);
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace quillmark
