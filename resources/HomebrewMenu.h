#pragma once
// The built device payload, carried by the desktop programs as the resource HOMEBREW_MENU.
#include <cstdint>
#include <span>

namespace quillmark {
std::span<const std::uint8_t> HomebrewMenuPayload();
}
