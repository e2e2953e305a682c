#pragma once
#include <stdint.h>

// Copies byte by byte in ascending order, so a copy that overlaps the bytes it is
// producing repeats them (LZ4 matches), and later copies overwrite earlier ones.
inline void CopyForward(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}
