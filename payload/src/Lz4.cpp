#include "Lz4.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr uint32_t kExtendedLength = 15;
constexpr uint32_t kMinimumMatch = 4;
constexpr uint32_t kWord = 4;

// Word accesses at any alignment: the core splits an unaligned word access to RAM or
// flash itself, which is still far fewer instructions than four byte accesses.
uint32_t LoadWord(const uint8_t* from) {
  uint32_t word;
  __builtin_memcpy(&word, from, kWord);
  return word;
}
void StoreWord(uint8_t* to, uint32_t word) { __builtin_memcpy(to, &word, kWord); }

// Copies a match of `count` (at least 4) bytes from `from`, at least a word below `to`,
// and returns the end of the copy, with the result of a byte-by-byte copy in ascending
// order: each word reads only bytes that are already final. The last word may overlap
// the one before it and rewrites the same bytes.
uint8_t* CopyWords(uint8_t* to, const uint8_t* from, uint32_t count) {
  uint8_t* const last = to + count - kWord;
  const uint8_t* const lastFrom = from + count - kWord;
  do {
    StoreWord(to, LoadWord(from));
    to += kWord;
    from += kWord;
  } while (to < last);
  StoreWord(last, LoadWord(lastFrom));
  return last + kWord;
}

uint8_t* CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint8_t* const end = to + count; to != end;) *to++ = *from++;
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

// The unpacking loop runs once per sequence, some ten output bytes: optimised for speed.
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
      // Literals come from the block, which never overlaps the output.
      out = static_cast<uint8_t*>(memcpy(out, in, literals)) + literals;
      in += literals;
      if (in == inEnd) break;  // the last sequence may hold only literals
    }

    if (inEnd - in < 2) break;
    const uint32_t offset = in[0] | static_cast<uint32_t>(in[1]) << 8;
    in += 2;
    // Offset 0 wraps round and fails like one reaching before the destination.
    if (offset - 1 >= static_cast<uint32_t>(out - destination)) break;

    uint32_t match = token & 0x0F;
    const auto room = static_cast<uint32_t>(outEnd - out);
    if (match == kExtendedLength &&
        (room < kMinimumMatch || !ExtendLength(in, inEnd, room - kMinimumMatch, match))) {
      break;
    }
    match += kMinimumMatch;
    if (match > room) break;
    // A match repeats the bytes it is producing when its offset is below its length:
    // a byte at a time for offsets 1-3, whole words otherwise, each word then reading
    // only bytes that are already final.
    out = offset < kWord ? CopyBytes(out, out - offset, match) : CopyWords(out, out - offset, match);
  }
  return static_cast<uint32_t>(out - destination);
}
