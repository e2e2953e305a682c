#pragma once
// Turning the stock image, held in memory, into the patched image.
#include <cstdint>
#include <span>

#include "MenuConfigWriter.h"

namespace quillmark {

// Raises "wrong firmware" unless the image is the one known stock image, with a second
// line that tells what the image most likely is and what to do (`payload`: the one the
// patch would copy).
void CheckStockImage(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload);

// Applies the patch table, copies the payload to its place and fills its configuration
// block and names area. An image too short for these writes is refused before any of them.
void PatchImage(std::span<std::uint8_t> image, std::span<const std::uint8_t> payload, const MenuConfigRows& rows);

}  // namespace quillmark
