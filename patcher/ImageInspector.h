#pragma once
// Telling a stock image from a patched one, and reading back what a patch wrote.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "PayloadLayout.h"

namespace quillmark {

enum class ImageKind { Stock, Patched, Unknown };

// Stock: the known CRC-32. Patched: the payload's reset vector and the "CFG" block in place.
ImageKind ClassifyImage(std::span<const std::uint8_t> image);

// The marks a patch leaves, also in a cut image: the payload's reset vector, and the "CFG"
// block where the image reaches that far.
bool HasPatchMarks(std::span<const std::uint8_t> image);

// The first image offset at which the image's payload copy differs from the payload in a
// byte that a patch copies unchanged (all but the entry-table data word and the rows);
// none when the copy is whole and the same.
std::optional<std::size_t> PayloadDifference(std::span<const std::uint8_t> image,
                                             std::span<const std::uint8_t> payload);

struct FileSystemEntry {
    std::uint32_t Addr;
    std::uint32_t Size;
};

struct FirmwareEntry {
    std::uint32_t Addr;
    std::uint32_t NameAddr;
};

struct MenuConfig {
    std::array<FileSystemEntry, kRowCount> FileSystems;
    std::array<FirmwareEntry, kRowCount> Firmwares;
};

// The rows of a patched image's configuration block; all zero for an image too short to
// hold the block.
MenuConfig ReadMenuConfig(std::span<const std::uint8_t> image);

// The length of the payload a patched image carries: this build's payload when the image
// holds it, else the distance to the first name behind it; with no names, this build's.
std::size_t PatchedPayloadLength(std::span<const std::uint8_t> image, std::span<const std::uint8_t> builtPayload);

// The bytes of the zero-terminated text at the device address, at most maxLength of them;
// none when the address lies outside the image. A text that runs to the image's end
// without a zero byte is cut there.
std::optional<std::string> ReadImageText(std::span<const std::uint8_t> image, std::uint32_t address,
                                         std::size_t maxLength);

}  // namespace quillmark
