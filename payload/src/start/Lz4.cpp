#include "Lz4.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr uint32_t kExtendedLength = 15;
constexpr uint32_t kMinimumMatch = 4;

// Copies `count` (at least 1) bytes one at a time in ascending order: each byte is read
// after every byte before it has been written, so a match may overlap the bytes it is
// producing. Byte accesses only, so any alignment of source and destination is fine.
// A plain loop: the runs it copies are a few bytes long, too short to repay unrolling.
inline uint8_t* CopyAscending(uint8_t* to, const uint8_t* from, uint32_t count) {
  uint8_t* const end = to + count;
  do *to++ = *from++;
  while (to != end);
  return to;
}

// Adds the bytes that extend a length whose token nibble was 15, up to and including
// the first byte below 255. Fails when the block ends inside the extension or the
// length exceeds `limit`.
bool ExtendLength(const uint8_t*& position, const uint8_t* end, uint32_t limit, uint32_t& length) {
  uint8_t byte;
  do {
    if (position == end) return false;
    byte = *position++;
    length += byte;
    if (length > limit) return false;
  } while (byte == 255);
  return true;
}

}  // namespace

// The unpacking loop runs once per sequence, some eighteen output bytes: optimised for
// speed.
__attribute__((optimize("O2"))) uint32_t Lz4Unpack(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                                                    uint32_t capacity) {
  const uint8_t* in = source;
  const uint8_t* const inEnd = source + sourceSize;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + capacity;
  while (in != inEnd) {
    const uint32_t token = *in++;

    uint32_t literals = token >> 4;
    if (literals != 0) {
      const auto room = static_cast<uint32_t>(outEnd - out);
      if (literals == kExtendedLength && !ExtendLength(in, inEnd, room, literals)) break;
      if (literals > room || literals > static_cast<uint32_t>(inEnd - in)) break;
      // Literals come from the block, which never overlaps the output. Short runs are
      // copied in place: memcpy's word alignment costs more than it saves on them.
      if (literals < kExtendedLength) {
        out = CopyAscending(out, in, literals);
      } else {
        out = static_cast<uint8_t*>(memcpy(out, in, literals)) + literals;
      }
      in += literals;
    }

    // Ends at the block's end: the last sequence may hold only literals.
    if (inEnd - in < 2) break;
    const uint32_t offset = in[0] | static_cast<uint32_t>(in[1]) << 8;
    in += 2;
    // Offset 0 wraps round and fails like one reaching before the destination.
    if (offset - 1 >= static_cast<uint32_t>(out - destination)) break;

    uint32_t match = token & 0x0F;
    const auto room = static_cast<uint32_t>(outEnd - out);
    if (match == kExtendedLength && !ExtendLength(in, inEnd, room, match)) break;
    if (match + kMinimumMatch > room) break;
    // The shortest match, half of them, without the copy loop; in ascending order like it.
    const uint8_t* from = out - offset;
    out[0] = from[0];
    out[1] = from[1];
    out[2] = from[2];
    out[3] = from[3];
    out += kMinimumMatch;
    if (match != 0) out = CopyAscending(out, from + kMinimumMatch, match);
  }
  return static_cast<uint32_t>(out - destination);
}
