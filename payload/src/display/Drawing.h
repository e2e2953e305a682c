#pragma once
// Drawing into a layer's frame buffer: the display contexts, the 8-bit drawing
// operations and text. No register access; the layer programming is in Display.h.
#include <stdint.h>

struct DrawOps {
    void (*SetPixel)(uint32_t x, uint32_t y, uint32_t colour);
    void (*FillRect)(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour);
    void (*Blit)(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* source);
    void (*DrawChar)(uint32_t x, uint32_t y, uint8_t character);
};

struct LayerContext {
    uint8_t Layer;  // 0 = LTDC layer 1, 1 = layer 2; also the record's number
    uint8_t* DrawBuffer;
    uint8_t* BufferA;
    uint8_t* BufferB;  // equal to BufferA when there is only one buffer
    uint16_t Width;    // pixels per line, also the pitch the drawing operations use
    uint16_t Height;
    uint32_t BufferSize;
    uint8_t PixelFormat;
    uint8_t BytesPerPixel;
    uint32_t Foreground;
    uint32_t Background;
    const DrawOps* Ops;  // none: nothing is drawn
    uint8_t Toggle;      // 0: BufferA shown, BufferB drawn into; 1: the other way round
    uint8_t CleanCache;
};

constexpr int kLayerContexts = 2;

extern "C" {
// C names: the device model reads them from payload.elf.
extern LayerContext LayerContexts[kLayerContexts];
extern LayerContext* CurrentLayerContext;
extern const DrawOps DrawOps8Bit;  // one byte per pixel
}

void SelectContext(uint8_t number);
inline LayerContext& Current() { return *CurrentLayerContext; }

void SetColours(uint32_t foreground, uint32_t background);
uint32_t GetBackground();

// One character through the current drawing operations (none: nothing is drawn).
void DrawCharThroughOps(uint32_t x, uint32_t y, char character);
// Text in 6-pixel cells; bytes without a glyph take a blank cell and draw nothing.
void DrawText(uint32_t x, uint32_t y, const char* text);
// At most `maxLength` bytes of the text.
void DrawTextN(uint32_t x, uint32_t y, const char* text, uint32_t maxLength);
