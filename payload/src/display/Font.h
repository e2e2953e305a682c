#pragma once
// The built-in 5 x 8 pixel font; text is laid out in 6-pixel character cells.
#include <stdint.h>

constexpr uint8_t kFirstGlyph = 0x20;
constexpr uint8_t kLastGlyph = 0x7F;
constexpr int kFontGlyphs = kLastGlyph - kFirstGlyph + 1;
constexpr int kFontGlyphBytes = 5;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 8;
constexpr int kCellWidth = 6;

extern "C" const uint8_t Font5x8[kFontGlyphs * kFontGlyphBytes];

inline bool HasGlyph(uint8_t character) { return character >= kFirstGlyph && character <= kLastGlyph; }
