/*
 * Builds a GWX image in memory from sections that were copied or packed beforehand. Each section
 * carries its stored bytes and its unpacked size, so the image builder treats both kinds alike. It
 * walks the sections twice in the same order, first for the records and then for the bytes, which
 * is what makes the offsets come out right.
 */
#include "GwxWriter.h"

#include <lz4.h>
#include <lz4hc.h>

#include <stdexcept>

namespace quillmark::gwx {

namespace {
constexpr std::uint32_t Magic = 0x00585747;  // "GWX\0"
constexpr std::uint32_t HeaderSize = 12;
constexpr std::uint32_t RecordSize = 16;

// Low byte first whatever the host's byte order: the magic word comes out as 47 57 58 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
}  // namespace

GwxSection StoredSection(std::uint32_t dest, std::span<const std::uint8_t> bytes) {
    return {dest, static_cast<std::uint32_t>(bytes.size()), {bytes.begin(), bytes.end()}};
}

GwxSection CompressedSection(std::uint32_t dest, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > LZ4_MAX_INPUT_SIZE) throw std::length_error("section too large for one LZ4 block");
    const int size = static_cast<int>(bytes.size());
    // With room for the worst case, input that does not shrink still packs and is then caught by
    // the size comparison below.
    std::vector<std::uint8_t> packed(LZ4_compressBound(size));
    const int packed_size = LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()),
                                            reinterpret_cast<char*>(packed.data()), size,
                                            static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
    if (packed_size <= 0 || packed_size >= size) return StoredSection(dest, bytes);
    packed.resize(packed_size);
    return {dest, static_cast<std::uint32_t>(size), std::move(packed)};
}

std::vector<std::uint8_t> BuildGwxImage(std::uint32_t boot_addr, std::span<const GwxSection> sections) {
    std::vector<std::uint8_t> image;
    PutWord(image, Magic);
    PutWord(image, boot_addr);
    PutWord(image, static_cast<std::uint32_t>(sections.size()));
    // Stored bytes begin right behind the records and follow each other without padding: with two
    // sections the first is at 12 + 2 * 16 = 44, and if it holds 10 bytes the second is at 54.
    std::uint32_t offset = HeaderSize + RecordSize * static_cast<std::uint32_t>(sections.size());
    for (const GwxSection& section : sections) {
        PutWord(image, section.Dest);
        PutWord(image, section.UnpackedSize);
        PutWord(image, offset);
        PutWord(image, static_cast<std::uint32_t>(section.Stored.size()));
        offset += static_cast<std::uint32_t>(section.Stored.size());
    }
    for (const GwxSection& section : sections) image.insert(image.end(), section.Stored.begin(), section.Stored.end());
    return image;
}

}  // namespace quillmark::gwx
