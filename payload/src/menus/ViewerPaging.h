#pragma once
// Moving the memory viewer's first shown address within its region. Pure logic.
#include <stdint.h>

// Moves `current` back by `step`, not below `start`; false when already at `start`.
inline bool PageBack(uint32_t& current, uint32_t start, uint32_t step) {
    if (current <= start) return false;
    current = current - start >= step ? current - step : start;
    return true;
}

// Moves `current` forward by `step`, not beyond `last`; false when already at `last`.
inline bool PageForward(uint32_t& current, uint32_t last, uint32_t step) {
    if (current >= last) return false;
    current = last - current >= step ? current + step : last;
    return true;
}

// The character column shows bytes with a glyph as themselves and the others as ".".
inline char ShownCharacter(uint8_t byte) { return byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.'; }
