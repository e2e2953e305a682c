#pragma once
// Writes file system areas for the homebrew menu's launcher: a chain of FILE records,
// each a header (magic word "FILE", record length, skip flag, data size, data offset,
// name offset) followed by the file's NUL-terminated name, then a word that is not the
// magic word to end the chain, then the files' contents. Offsets count from the area's
// start, so an area can be placed anywhere in flash.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark::fsimage {

struct FsFile {
    std::string Name;
    std::vector<std::uint8_t> Contents;
    bool Skipped = false;  // the launcher passes over a record with the skip flag set
};

// Field positions within a record, for tests that build damaged chains.
namespace record {
constexpr std::uint32_t Magic = 0x454C4946;  // "FILE"
constexpr std::uint32_t LengthAt = 0x04;      // 16-bit distance to the next record
constexpr std::uint32_t SkipAt = 0x06;
constexpr std::uint32_t DataSizeAt = 0x08;
constexpr std::uint32_t DataOffsetAt = 0x0C;
constexpr std::uint32_t NameOffsetAt = 0x10;  // 16-bit, from the record's start
constexpr std::uint32_t HeaderSize = 0x14;
}  // namespace record

struct FsImage {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint32_t> RecordOffsets;  // where each file's record starts
    std::vector<std::uint32_t> DataOffsets;    // where each file's contents start
};

// Raises quillmark::Error when a name does not fit a record's 16-bit length.
FsImage BuildFileSystem(std::span<const FsFile> files);

// `bytes` placed at `offset` of an image that is erased (0xFF) elsewhere, for an external
// flash image whose file system area lies behind other data.
std::vector<std::uint8_t> PlaceAt(std::uint32_t offset, std::span<const std::uint8_t> bytes);

}  // namespace quillmark::fsimage
