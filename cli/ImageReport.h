#pragma once
// What info and patch print about an image: its facts and the rows of a patched image.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace quillmark::cli {

// "<length> bytes, CRC-32 <crc>"
std::string ImageFacts(std::span<const std::uint8_t> image);

// FILE SYSTEM 1-4 and FIRMWARE 1-4 of a patched image, one a line, the way the menu's
// SYSTEM INFO page shows them.
void PrintMenuRows(std::ostream& out, std::span<const std::uint8_t> image);

}  // namespace quillmark::cli
