// There is no C library, so the payload brings its own memset (and memcpy, in
// MemoryCopy.S): the compiler emits calls to it for clears, and the payload's fills (its
// RAM block, frame buffers) go through it too. It stores whole words, eight at a time,
// once the destination is aligned, and bytes elsewhere.
#include <stddef.h>
#include <stdint.h>

namespace {

using Word = uint32_t __attribute__((may_alias));
constexpr uintptr_t kWordMask = sizeof(Word) - 1;

bool IsWordAligned(const void* address) { return (reinterpret_cast<uintptr_t>(address) & kWordMask) == 0; }

}  // namespace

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
