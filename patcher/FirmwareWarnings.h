#pragma once
// Warnings about firmware rows that the device cannot use as meant: a vector table at an
// address the core cannot take it from, and name characters the menu's font has no glyph for.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ImageInspector.h"

namespace quillmark {

// One sentence per finding, without a final full stop, in row order.
std::vector<std::string> FirmwareWarnings(std::span<const std::uint8_t> image, const MenuConfig& config);

}  // namespace quillmark
