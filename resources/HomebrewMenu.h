#pragma once
// The built device payload HOMEBREW_MENU, compiled into every desktop program alike: the
// command-line tool, the Qt window and the Win32 window.
#include <cstdint>
#include <span>

namespace quillmark {
std::span<const std::uint8_t> HomebrewMenuPayload();
}
