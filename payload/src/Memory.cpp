// The compiler may emit calls to these for struct copies and clears; there is no C
// library, so the payload brings its own. Byte loops: small and always correct.
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  while (count-- != 0) *to++ = *from++;
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  while (count-- != 0) *to++ = static_cast<unsigned char>(value);
  return destination;
}
