#pragma once
// The built device payload that the program carries as its resource HOMEBREW_MENU.
#include <cstdint>
#include <span>

namespace quillmark::wingui {

std::span<const std::uint8_t> HomebrewMenuResource();

}  // namespace quillmark::wingui
