/*
 * Draws pixels, rectangles, images and text into the buffer of a layer context, in that context's
 * colours. SelectContext chooses the context and must come before any drawing. Text is split into
 * characters that go through the context's Ops table, for which DrawOps8Bit offers the versions
 * with one byte per pixel.
 */
#include "Drawing.h"

#include "Font.h"

extern "C" {
LayerContext LayerContexts[kLayerContexts];
LayerContext* CurrentLayerContext;
}

namespace {

// Rows follow each other without padding, so a row is exactly Width bytes.
uint8_t* PixelAt(uint32_t x, uint32_t y) { return Current().DrawBuffer + y * Current().Width + x; }

// Points outside are dropped; a negative coordinate arrives as a huge unsigned value and is
// dropped too.
void SetPixel8(uint32_t x, uint32_t y, uint32_t colour) {
  if (x < Current().Width && y < Current().Height) *PixelAt(x, y) = static_cast<uint8_t>(colour);
}

// The caller keeps the rectangle inside the buffer: a row that passes the right edge would run on
// into the next line.
void FillRect8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour) {
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* line = PixelAt(x, y + row);
    for (uint32_t column = 0; column < width; ++column) line[column] = static_cast<uint8_t>(colour);
  }
}

// `source` is read straight through, so its rows must be `width` bytes each with no gap between
// them.
void Blit8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* source) {
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* line = PixelAt(x, y + row);
    for (uint32_t column = 0; column < width; ++column) line[column] = *source++;
  }
}

// Paints the background as well, so new text covers old. A character without a glyph leaves its
// cell as it was.
void DrawChar8(uint32_t x, uint32_t y, uint8_t character) {
  if (!HasGlyph(character)) return;
  const uint8_t* glyph = Font5x8 + (character - kFirstGlyph) * kFontGlyphBytes;
  const auto foreground = static_cast<uint8_t>(Current().Foreground);
  const auto background = static_cast<uint8_t>(Current().Background);
  int bit = 0;
  for (int row = 0; row < kGlyphHeight; ++row) {
    uint8_t* line = PixelAt(x, y + row);
    for (int column = 0; column < kGlyphWidth; ++column, ++bit) {
      // `bit` runs on across rows, highest bit first, so glyph rows are not padded to whole bytes:
      // bit 9 is mask 0x40 of byte 1.
      const bool set = glyph[bit / 8] & (0x80 >> (bit % 8));
      line[column] = set ? foreground : background;
    }
  }
}

void DrawCharThroughOps(uint32_t x, uint32_t y, char character) {
  // A context without an Ops table draws no text.
  if (Current().Ops != nullptr) Current().Ops->DrawChar(x, y, static_cast<uint8_t>(character));
}

}  // namespace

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
  // The limit is tested before the character is read, so a text of maxLength characters needs no
  // terminator. Each character advances one cell, drawn or not.
  for (uint32_t i = 0; i < maxLength && text[i] != '\0'; ++i, x += kCellWidth) DrawCharThroughOps(x, y, text[i]);
}

void DrawHex(uint32_t x, uint32_t y, const uint8_t* bytes, uint32_t count, char separator) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < count; ++i) {
    // The separator goes between bytes only: 0A FF takes five cells with one and four without.
    if (i > 0 && separator != '\0') {
      DrawCharThroughOps(x, y, separator);
      x += kCellWidth;
    }
    DrawCharThroughOps(x, y, kDigits[bytes[i] >> 4]);
    x += kCellWidth;
    DrawCharThroughOps(x, y, kDigits[bytes[i] & 0x0F]);
    x += kCellWidth;
  }
}
