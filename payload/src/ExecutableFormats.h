#pragma once
// Reading the two launchable file formats in place: ELF32 executables and GWX
// images. Pure logic over the file's bytes; no hardware access.
#include <stdint.h>

#include "LittleEndian.h"

// --- ELF32 ---

// A 32-bit little-endian ARM executable with the identification bytes.
bool IsLaunchableElf(const uint8_t* file);

struct ElfSegment {
  uint32_t FileOffset;
  uint32_t Address;  // p_paddr: where the segment is loaded
  uint32_t FileSize;
};

// Calls `load` for each loadable program header, in header order.
template <typename Load>
void ForEachLoadableSegment(const uint8_t* file, Load load) {
  constexpr uint32_t kLoadable = 1;
  constexpr uint32_t kProgramHeaderSize = 0x20;
  const uint32_t firstHeader = ReadLE32(file + 0x1C);
  const uint32_t headerCount = ReadLE16(file + 0x2C);
  for (uint32_t i = 0; i < headerCount; ++i) {
    const uint8_t* header = file + firstHeader + kProgramHeaderSize * i;
    if (ReadLE32(header) != kLoadable) continue;
    load(ElfSegment{ReadLE32(header + 0x04), ReadLE32(header + 0x0C), ReadLE32(header + 0x10)});
  }
}

// --- GWX ---

bool IsGwxImage(const uint8_t* image);
inline uint32_t GwxBootAddr(const uint8_t* image) { return ReadLE32(image + 0x04); }
inline uint32_t GwxSectionCount(const uint8_t* image) { return ReadLE32(image + 0x08); }

struct GwxSection {
  uint32_t Dest;
  uint32_t UnpackedSize;
  uint32_t Offset;      // from the image's start
  uint32_t StoredSize;  // equal to UnpackedSize when stored uncompressed, else an LZ4 block
};
GwxSection ReadGwxSection(const uint8_t* image, uint32_t index);
