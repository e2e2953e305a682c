// There is no C library, so the payload brings its own memcpy and memset: the compiler
// emits calls to them for struct copies and clears, and the payload's bulk copies and
// fills (frame buffers, program images, its RAM block) go through them too. Both move
// whole words, several at a time, wherever the addresses allow, and bytes elsewhere.
#include <stddef.h>
#include <stdint.h>

namespace {

using Word = uint32_t __attribute__((may_alias));
constexpr uintptr_t kWordMask = sizeof(Word) - 1;
// Below this many bytes a plain byte copy is quicker than lining the words up.
constexpr size_t kJoinedWordsFrom = 8;

bool IsWordAligned(const void* address) { return (reinterpret_cast<uintptr_t>(address) & kWordMask) == 0; }

}  // namespace

// Whole words once the destination is aligned: blocks of four when the source shares
// its alignment, otherwise each word joined from the two aligned source words it
// straddles. Every access is aligned, and no source word is read that holds none of
// the bytes to copy.
extern "C" __attribute__((optimize("O2", "move-loop-invariants"))) void* memcpy(void* destination, const void* source, size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  if (count >= kJoinedWordsFrom) {
    for (; !IsWordAligned(to); --count) *to++ = *from++;
    auto* toWords = reinterpret_cast<Word*>(to);
    const uint32_t shift = (reinterpret_cast<uintptr_t>(from) & kWordMask) * 8;
    const auto* fromWords = reinterpret_cast<const Word*>(from - shift / 8);
    if (shift == 0) {
      for (Word* const end = toWords + count / 16 * 4; toWords != end; toWords += 4, fromWords += 4) {
        const Word a = fromWords[0], b = fromWords[1], c = fromWords[2], d = fromWords[3];
        toWords[0] = a;
        toWords[1] = b;
        toWords[2] = c;
        toWords[3] = d;
      }
      count %= 16;
    } else {
      // Little-endian: the upper bytes of one source word, then the lower bytes of the next.
      Word low = *fromWords++;
      for (Word* const end = toWords + count / 4; toWords != end;) {
        const Word high = *fromWords++;
        *toWords++ = low >> shift | high << (32 - shift);
        low = high;
      }
      count %= 4;
    }
    from += reinterpret_cast<uint8_t*>(toWords) - to;
    to = reinterpret_cast<uint8_t*>(toWords);
  }
  for (; count != 0; --count) *to++ = *from++;
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto byte = static_cast<uint8_t>(value);
  for (; count != 0 && !IsWordAligned(to); --count) *to++ = byte;
  auto* words = reinterpret_cast<Word*>(to);
  const Word word = byte * 0x01010101u;
  for (Word* const end = words + count / 32 * 8; words != end; words += 8) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) words[i] = word;
  }
  count %= 32;
  to = reinterpret_cast<uint8_t*>(words);
  for (; count != 0; --count) *to++ = byte;
  return destination;
}
