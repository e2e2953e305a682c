/*
 * Draws 8-bit pixels, rectangles, images and text into the selected context's draw buffer.
 * SelectContext must come first, since the drawing works through Current(), whose pointer is null
 * until then. Text goes character by character through the context's operation table, so the table
 * decides how a glyph is stored; a colour change affects only characters drawn after it.
 */
#include "Drawing.h"

#include <string.h>

#include "Font.h"

extern "C" {
LayerContext LayerContexts[kLayerContexts];
LayerContext* CurrentLayerContext;
}

namespace {

uint8_t* PixelAt(uint32_t x, uint32_t y) { return Current().DrawBuffer + y * Current().Width + x; }

void SetPixel8(uint32_t x, uint32_t y, uint32_t colour) {
  // The coordinates are unsigned, so one comparison each also rejects a negative value that
  // wrapped round.
  if (x < Current().Width && y < Current().Height) *PixelAt(x, y) = static_cast<uint8_t>(colour);
}

// No clipping here, unlike SetPixel8: the rectangle must lie within the frame.
void FillRect8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour) {
  uint8_t* line = PixelAt(x, y);
  for (uint32_t row = 0; row < height; ++row, line += Current().Width) memset(line, static_cast<uint8_t>(colour), width);
}

void Blit8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* source) {
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* line = PixelAt(x, y + row);
    for (uint32_t column = 0; column < width; ++column) line[column] = *source++;
  }
}

void DrawChar8(uint32_t x, uint32_t y, uint8_t character) {
  if (!HasGlyph(character)) return;
  const uint8_t* glyph = Font5x8 + (character - kFirstGlyph) * kFontGlyphBytes;
  const auto ink = static_cast<uint8_t>(Current().Foreground);
  const auto paper = static_cast<uint8_t>(Current().Background);
  // The glyph's bits from the top of `bits`, one pixel at a time, five a row; the last
  // byte joins the two bits that are left after row 5. Byte stores: any x is aligned.
  uint32_t bits = static_cast<uint32_t>(glyph[0]) << 24 | glyph[1] << 16 | glyph[2] << 8 | glyph[3];
  uint8_t* line = PixelAt(x, y);
  for (int row = 0; row < kGlyphHeight; ++row, line += Current().Width) {
    // Six rows have used 30 of the 32 bits; the two left sit at bits 31 and 30, so the fifth byte
    // goes in directly below them, at bits 29 to 22.
    if (row == 6) bits |= static_cast<uint32_t>(glyph[4]) << 22;
    uint8_t* pixel = line;
    do {
      *pixel++ = static_cast<int32_t>(bits) < 0 ? ink : paper;
      bits <<= 1;
    } while (pixel != line + kGlyphWidth);
  }
}

}  // namespace

void DrawCharThroughOps(uint32_t x, uint32_t y, char character) {
  if (Current().Ops != nullptr) Current().Ops->DrawChar(x, y, static_cast<uint8_t>(character));
}

extern "C" const DrawOps DrawOps8Bit = {SetPixel8, FillRect8, Blit8, DrawChar8};

// `number` indexes the array unchecked and must be below kLayerContexts.
void SelectContext(uint8_t number) {
  CurrentLayerContext = &LayerContexts[number];
  CurrentLayerContext->Layer = number;
}

void SetColours(uint32_t foreground, uint32_t background) {
  Current().Foreground = foreground;
  Current().Background = background;
}

uint32_t GetBackground() { return Current().Background; }

void DrawText(uint32_t x, uint32_t y, const char* text) { DrawTextN(x, y, text, UINT32_MAX); }

void DrawTextN(uint32_t x, uint32_t y, const char* text, uint32_t maxLength) {
  // The limit is tested before the byte is read, so text without a NUL works when maxLength is its
  // length.
  for (uint32_t i = 0; i < maxLength && text[i] != '\0'; ++i, x += kCellWidth) DrawCharThroughOps(x, y, text[i]);
}
