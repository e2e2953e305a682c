#pragma once
// What info and patch print about an image: its facts, and the rows and flash map of a
// patched image.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "FlashMap.h"

namespace quillmark::cli {

// "<length> bytes, CRC-32 <crc>"
std::string ImageFacts(std::span<const std::uint8_t> image);

// FILE SYSTEM 1-4 and FIRMWARE 1-4 of a patched image, one a line, the way the menu's
// SYSTEM INFO page shows them.
void PrintMenuRows(std::ostream& out, std::span<const std::uint8_t> image);

// Each memory with its areas, one a line with its addresses, size and label; then one
// "Warning: " line for each warning.
void PrintFlashMap(std::ostream& out, const FlashMap& map);

// The flash map of a patched image, with the payload length this build has or the image
// shows.
FlashMap PatchedImageFlashMap(std::span<const std::uint8_t> image);

// The rows and the flash map of a patched image.
void PrintPatchedImage(std::ostream& out, std::span<const std::uint8_t> image);

// What info prints about any file: the path with the file's facts and what the bytes most
// likely are; for a patched image its rows and flash map, for anything but a stock or
// patched image a line of advice.
void PrintInfoText(std::ostream& out, const std::string& path, std::span<const std::uint8_t> image);

// The same as one JSON object, for scripts.
void PrintInfoJson(std::ostream& out, const std::string& path, std::span<const std::uint8_t> image);

}  // namespace quillmark::cli
