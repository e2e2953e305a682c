#pragma once
// Programming the LTDC layers for the current display context: set-up, double
// buffering with cache cleaning, the look-up table and vertical-blanking reloads.
#include "Drawing.h"

constexpr uint8_t kPixelFormatRgb565 = 2;
constexpr uint8_t kPixelFormatL8 = 5;

// Word-aligned: an entry is read as one word.
struct alignas(4) ClutEntry {
    uint8_t Index, Red, Green, Blue;
};

uint8_t BytesPerPixel(uint8_t pixelFormat);

// Sets up the current context and its layer. Without a second buffer (0) the
// layer is single-buffered.
void SetupLayer(uint8_t* bufferA, uint8_t* bufferB, uint16_t width, uint16_t height, uint8_t pixelFormat,
                const DrawOps* ops, bool cleanCache);

// `layer` is 0 for LTDC layer 1 and 1 for layer 2, as in LayerContext.
void SetWindow(uint8_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void SetFrameAddress(uint8_t layer, const uint8_t* address);
void SetPixelFormat(uint8_t layer, uint8_t pixelFormat);
void SetLineLength(uint8_t layer, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
void EnableLayer(uint8_t layer, bool on);
void EnableClut(bool on);
void LoadClut(const ClutEntry* table, uint32_t count);

void Reload(bool wait);
void Present(bool wait);
void WaitVSync();

// Fills the current layer's window with `colour`.
void Clear(uint32_t colour);
