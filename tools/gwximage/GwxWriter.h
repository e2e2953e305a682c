#pragma once
// Writes GWX images: the magic word "GWX\0", the boot address, the section count, one
// record per section (Dest, UnpackedSize, Offset, StoredSize), then the sections' stored
// bytes. A section is stored as it is or packed as one LZ4 block by liblz4.
#include <cstdint>
#include <span>
#include <vector>

namespace quillmark::gwx {

struct GwxSection {
    std::uint32_t Dest;
    std::uint32_t UnpackedSize;
    std::vector<std::uint8_t> Stored;  // the raw bytes, or an LZ4 block
};

GwxSection StoredSection(std::uint32_t dest, std::span<const std::uint8_t> bytes);
// Packed with LZ4 at the highest compression level; stored instead when packing does not
// make it smaller, since a stored size equal to the unpacked size means "not packed".
GwxSection CompressedSection(std::uint32_t dest, std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> BuildGwxImage(std::uint32_t boot_addr, std::span<const GwxSection> sections);

}  // namespace quillmark::gwx
