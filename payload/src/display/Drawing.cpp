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
    if (x < Current().Width && y < Current().Height) *PixelAt(x, y) = static_cast<uint8_t>(colour);
}

void FillRect8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour) {
    uint8_t* line = PixelAt(x, y);
    for (uint32_t row = 0; row < height; ++row, line += Current().Width)
        memset(line, static_cast<uint8_t>(colour), width);
}

void Blit8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* source) {
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* line = PixelAt(x, y + row);
        for (uint32_t column = 0; column < width; ++column) line[column] = *source++;
    }
}

// The four colour bytes of pixels 0-3 of a glyph row whose five pixel bits are `bits`
// (pixel 0 in bit 4): pixel k takes `ink` where its bit is set, `paper` elsewhere.
uint32_t GlyphRowWord(uint32_t bits, uint32_t ink, uint32_t paper) {
    // Bit 3 - k of the first four pixels moves to bit 8 (3 - k), which byte swapping
    // turns into byte k; each of those bits then fills its byte.
    const uint32_t spread = (((bits >> 1) * 0x00204081u) & 0x01010101u) * 0xFFu;
    return paper ^ ((ink ^ paper) & __builtin_bswap32(spread));
}

// Stores the five pixel bytes of a glyph row (pixels 0-3 in `pixels`, pixel 0 in its low
// byte) with aligned stores only: two halfwords and a byte, in the order the row's
// address parity allows.
void StoreGlyphRow(uint8_t* at, uint32_t pixels, uint32_t lastPixel) {
    using Half = uint16_t __attribute__((may_alias));
    if (reinterpret_cast<uintptr_t>(at) & 1) {
        at[0] = static_cast<uint8_t>(pixels);
        *reinterpret_cast<Half*>(at + 1) = static_cast<uint16_t>(pixels >> 8);
        *reinterpret_cast<Half*>(at + 3) = static_cast<uint16_t>(pixels >> 24 | lastPixel << 8);
    } else {
        *reinterpret_cast<Half*>(at) = static_cast<uint16_t>(pixels);
        *reinterpret_cast<Half*>(at + 2) = static_cast<uint16_t>(pixels >> 16);
        at[4] = static_cast<uint8_t>(lastPixel);
    }
}

void DrawChar8(uint32_t x, uint32_t y, uint8_t character) {
    if (!HasGlyph(character)) return;
    const uint8_t* glyph = Font5x8 + (character - kFirstGlyph) * kFontGlyphBytes;
    const uint32_t ink = static_cast<uint8_t>(Current().Foreground) * 0x01010101u;
    const uint32_t paper = static_cast<uint8_t>(Current().Background) * 0x01010101u;
    // The glyph's bits from the top of `bits`, five a row; the last byte joins the two
    // bits that are left after row 5.
    uint32_t bits = static_cast<uint32_t>(glyph[0]) << 24 | glyph[1] << 16 | glyph[2] << 8 | glyph[3];
    uint8_t* line = PixelAt(x, y);
    for (int row = 0; row < kGlyphHeight; ++row, bits <<= 5, line += Current().Width) {
        if (row == 6) bits |= static_cast<uint32_t>(glyph[4]) << 22;
        const uint32_t pixels = bits >> 27;
        StoreGlyphRow(line, GlyphRowWord(pixels, ink, paper), (pixels & 1 ? ink : paper) & 0xFF);
    }
}

}  // namespace

void DrawCharThroughOps(uint32_t x, uint32_t y, char character) {
    if (Current().Ops != nullptr) Current().Ops->DrawChar(x, y, static_cast<uint8_t>(character));
}

extern "C" const DrawOps DrawOps8Bit = {SetPixel8, FillRect8, Blit8, DrawChar8};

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
    for (uint32_t i = 0; i < maxLength && text[i] != '\0'; ++i, x += kCellWidth) DrawCharThroughOps(x, y, text[i]);
}
