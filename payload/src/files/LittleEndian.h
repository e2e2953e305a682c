#pragma once
// Little-endian fields of files and records read in place, byte by byte, so that
// any alignment works.
#include <stdint.h>

inline uint16_t ReadLE16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
inline uint32_t ReadLE32(const uint8_t* bytes) {
    return ReadLE16(bytes) | static_cast<uint32_t>(ReadLE16(bytes + 2)) << 16;
}
