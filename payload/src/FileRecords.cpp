#include "FileRecords.h"

namespace {
bool SameText(const char* text, const char* expected, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] != expected[i]) return false;
  }
  return true;
}
}  // namespace

FileKind FileKindFromName(const char* name, uint32_t length) {
  uint32_t dot = length;
  for (uint32_t i = 0; i < length; ++i) {
    if (name[i] == '.') dot = i;
  }
  if (length - dot != 4) return FileKind::None;
  if (SameText(name + dot, ".elf", 4)) return FileKind::Elf;
  if (SameText(name + dot, ".gwx", 4)) return FileKind::Gwx;
  return FileKind::None;
}

bool ContentsInFlash(uint32_t first, uint32_t size, uint64_t flashSize) {
  AddressWindow window;
  if (!FindFlashWindow(first, flashSize, window)) return false;
  // The last byte, first + size - 1, in the same window; no wrap-around. An empty
  // file counts as ending just before it starts.
  const uint64_t end = static_cast<uint64_t>(first) + size;  // one past the last byte
  return end >= static_cast<uint64_t>(window.First) + 1 && end - 1 <= window.Last;
}
