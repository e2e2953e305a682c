/*
 * Recognises ELF and GWX files by their header fields and reads GWX section records in place. No
 * file size is passed, so the caller must make sure that the bytes read exist.
 */
#include "ExecutableFormats.h"

namespace {
// Read as a little-endian word, so the file's first byte is the lowest one.
constexpr uint32_t kElfMagic = 0x464C457F;  // 0x7F 'E' 'L' 'F'
constexpr uint8_t kElfClass32 = 1;
constexpr uint16_t kElfTypeExecutable = 2;
constexpr uint16_t kElfMachineArm = 0x28;
constexpr uint32_t kGwxMagic = 0x00585747;  // "GWX" and 0
constexpr uint32_t kGwxFirstSection = 0x0C;
constexpr uint32_t kGwxSectionSize = 16;
}  // namespace

bool IsLaunchableElf(const uint8_t* file) {
  return ReadLE32(file) == kElfMagic && file[4] == kElfClass32 && ReadLE16(file + 0x10) == kElfTypeExecutable &&
         ReadLE16(file + 0x12) == kElfMachineArm;
}

bool IsGwxImage(const uint8_t* image) { return ReadLE32(image) == kGwxMagic; }

// `index` is not checked against the section count. Record 2 starts at 0x0C + 2 * 16 = 0x2C.
GwxSection ReadGwxSection(const uint8_t* image, uint32_t index) {
  const uint8_t* record = image + kGwxFirstSection + kGwxSectionSize * index;
  return {ReadLE32(record), ReadLE32(record + 4), ReadLE32(record + 8), ReadLE32(record + 12)};
}
