#include "Display.h"

#include "Registers.h"
#include "SystemControl.h"

namespace {

volatile uint32_t& LayerRegister(uint8_t layer, uint32_t offset) {
    // Layer 2's registers follow layer 1's at a fixed distance, so one base serves both.
    return Reg32(LTDC_LAYER1 + layer * (LTDC_LAYER2 - LTDC_LAYER1) + offset);
}

uint32_t Field(uint32_t value, int shift, uint32_t mask) { return (value >> shift) & mask; }

}  // namespace

uint8_t BytesPerPixel(uint8_t pixelFormat) {
    // ARGB8888, RGB888, RGB565, ARGB1555, ARGB4444, L8, AL44, AL88
    static const uint8_t kBytes[] = {4, 3, 2, 2, 2, 1, 1, 2};
    return pixelFormat < sizeof kBytes ? kBytes[pixelFormat] : 0;
}

void SetupLayer(uint8_t* bufferA, uint8_t* bufferB, uint16_t width, uint16_t height, uint8_t pixelFormat,
                const DrawOps* ops, bool cleanCache) {
    LayerContext& context = Current();
    context.PixelFormat = pixelFormat;
    context.BytesPerPixel = BytesPerPixel(pixelFormat);
    context.BufferA = bufferA;
    context.BufferB = bufferB != nullptr ? bufferB : bufferA;
    context.BufferSize = static_cast<uint32_t>(context.BytesPerPixel) * width * height;
    context.Width = width;
    context.Height = height;
    context.Ops = ops;
    context.CleanCache = cleanCache;
    context.DrawBuffer = context.BufferB;
    context.Toggle = 0;

    SetFrameAddress(context.Layer, context.BufferA);
    SetPixelFormat(context.Layer, pixelFormat);
    SetLineLength(context.Layer, width, height, context.BytesPerPixel);
    SetWindow(context.Layer, 0, 0, width, height);
}

void SetWindow(uint8_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    // Window position relative to the active area, which starts behind the back porches.
    const uint32_t porches = Reg32(LTDC_BPCR);
    const uint32_t horizontalBackPorch = Field(porches, 16, 0xFFF);
    const uint32_t verticalBackPorch = Field(porches, 0, 0x7FF);
    volatile uint32_t& horizontal = LayerRegister(layer, LTDC_LxWHPCR);
    horizontal = (horizontal & 0xF000F000) | ((x + width + horizontalBackPorch) << 16) | (horizontalBackPorch + x + 1);
    volatile uint32_t& vertical = LayerRegister(layer, LTDC_LxWVPCR);
    vertical = (vertical & 0xF800F800) | ((y + height + verticalBackPorch) << 16) | (verticalBackPorch + y + 1);
}

void SetFrameAddress(uint8_t layer, const uint8_t* address) {
    LayerRegister(layer, LTDC_LxCFBAR) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

void SetPixelFormat(uint8_t layer, uint8_t pixelFormat) {
    volatile uint32_t& format = LayerRegister(layer, LTDC_LxPFCR);
    format = (format & ~0x7u) | pixelFormat;
}

void SetLineLength(uint8_t layer, uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    // Pitch and line length in bytes (the controller wants the length plus 7), then the line count.
    const uint32_t pitch = width * bytesPerPixel;
    volatile uint32_t& lineLength = LayerRegister(layer, LTDC_LxCFBLR);
    lineLength = (lineLength & 0xE000E000) | (pitch << 16) | (pitch + 7);
    volatile uint32_t& lines = LayerRegister(layer, LTDC_LxCFBLNR);
    lines = (lines & ~0x7FFu) | (height & 0x7FF);
}

void EnableLayer(uint8_t layer, bool on) {
    volatile uint32_t& control = LayerRegister(layer, LTDC_LxCR);
    control = on ? control | LTDC_LxCR_LEN : control & ~LTDC_LxCR_LEN;
}

void EnableClut(bool on) {
    volatile uint32_t& control = LayerRegister(Current().Layer, LTDC_LxCR);
    control = on ? control | LTDC_LxCR_CLUTEN : control & ~LTDC_LxCR_CLUTEN;
}

void LoadClut(const ClutEntry* table, uint32_t count) {
    volatile uint32_t& clut = LayerRegister(Current().Layer, LTDC_LxCLUTWR);
    for (uint32_t i = 0; i < count; ++i) {
        clut = static_cast<uint32_t>(table[i].Index) << 24 | static_cast<uint32_t>(table[i].Red) << 16 |
               static_cast<uint32_t>(table[i].Green) << 8 | table[i].Blue;
    }
}

void Reload(bool wait) {
    // Shadow registers take effect at the next vertical blanking.
    Reg32(LTDC_SRCR) = LTDC_SRCR_VBR;
    if (!wait) return;
    while (Reg32(LTDC_SRCR) & LTDC_SRCR_VBR) {
        // until the controller has done the reload
    }
}

void WaitVSync() {
    while (Reg32(LTDC_CDSR) & LTDC_CDSR_VSYNCS) {
        // until the current vertical sync is over
    }
    while (!(Reg32(LTDC_CDSR) & LTDC_CDSR_VSYNCS)) {
        // until the next one starts
    }
}

void Present(bool wait) {
    LayerContext& context = Current();
    // The controller reads memory, not the cache: write the drawn pixels back first.
    if (context.CleanCache) CleanInvalidateDataCache();
    if (context.BufferA != context.BufferB) {
        // Show the frame just drawn; draw the next one into the other buffer.
        uint8_t* shown = context.Toggle == 0 ? context.BufferB : context.BufferA;
        context.DrawBuffer = context.Toggle == 0 ? context.BufferA : context.BufferB;
        context.Toggle = !context.Toggle;
        SetFrameAddress(context.Layer, shown);
    }
    Reload(wait);
}

void Clear(uint32_t colour) {
    const LayerContext& context = Current();
    if (context.Ops == nullptr) return;
    const uint32_t horizontal = LayerRegister(context.Layer, LTDC_LxWHPCR);
    const uint32_t vertical = LayerRegister(context.Layer, LTDC_LxWVPCR);
    const uint32_t width = Field(horizontal, 16, 0xFFF) - Field(horizontal, 0, 0xFFF) + 1;
    const uint32_t height = Field(vertical, 16, 0x7FF) - Field(vertical, 0, 0x7FF) + 1;
    context.Ops->FillRect(0, 0, width, height, colour);
}
