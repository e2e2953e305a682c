#pragma once
// The external flash chip of the device model for the commands that run it.
#include <cstdint>
#include <vector>

#include "Device.h"

namespace quillmark::cli {

// Attaches the smallest chip the menu knows (1 to 64 MB) that holds `contents`, with an
// identification that tells the payload its size.
void AttachExternalFlash(sim::Device& device, const std::vector<std::uint8_t>& contents);

}  // namespace quillmark::cli
