#pragma once
// Unpacker for one block of the LZ4 block format.
#include <stdint.h>

// Unpacks the block of `sourceSize` bytes at `source` to `destination` and returns
// the number of bytes written. It never reads past the block's end, never writes
// more than `capacity` bytes and never copies a match from before `destination`:
// a malformed block ends the unpacking at the first sequence that would.
extern "C" uint32_t Lz4Unpack(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t capacity);
