/* Hello: a program for the homebrew menu's launcher. It sets up the display controller
   (LTDC) for the panel's 320 x 240 pixels, as the stock firmware runs it, shows a frame
   buffer of RGB565 pixels in AXI SRAM and writes "HELLO" into it, then waits. The launch
   starts it from a reset, so every register is in its reset state and the program sets up
   what it uses. */
#include <stdint.h>

#define REG(address) (*(volatile uint32_t*)(address))

/* LTDC global registers. */
#define LTDC_SSCR       REG(0x50001008)
#define LTDC_BPCR       REG(0x5000100C)
#define LTDC_AWCR       REG(0x50001010)
#define LTDC_TWCR       REG(0x50001014)
#define LTDC_GCR        REG(0x50001018)
#define LTDC_SRCR       REG(0x50001024)
#define LTDC_GCR_LTDCEN 1u
#define LTDC_SRCR_IMR   1u /* reload the layer registers at once */

/* LTDC layer 1 registers. */
#define LTDC_L1CR                REG(0x50001084)
#define LTDC_L1WHPCR             REG(0x50001088)
#define LTDC_L1WVPCR             REG(0x5000108C)
#define LTDC_L1PFCR              REG(0x50001094)
#define LTDC_L1CACR              REG(0x50001098)
#define LTDC_L1BFCR              REG(0x500010A0)
#define LTDC_L1CFBAR             REG(0x500010AC)
#define LTDC_L1CFBLR             REG(0x500010B0)
#define LTDC_L1CFBLNR            REG(0x500010B4)
#define LTDC_LxCR_LEN            1u
#define LTDC_PIXEL_FORMAT_RGB565 2u

/* The panel's timing: sync width, back porch, active area and total, less one each. */
#define HSYNC  10u
#define VSYNC  2u
#define HBACK  0x1Du /* accumulated horizontal back porch */
#define VBACK  0x03u /* accumulated vertical back porch */
#define WIDTH  320u
#define HEIGHT 240u

#define FRAME_BUFFER ((volatile uint16_t*)0x24040000)
#define LINE_BYTES   (WIDTH * 2u)

#define BACKGROUND 0x0010u /* dark blue */
#define INK        0xFFE0u /* yellow */

extern uint32_t __bss_start[], __bss_end[];
void Reset(void);

/* The vector table: the stack at the top of DTCM, below the boot mailbox, and the reset
   handler. No interrupt is enabled, so no other entry is needed. */
__attribute__((section(".vectors"), used)) static const void* const kVectors[2] = {(void*)0x2001FFF8, (void*)Reset};

/* 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel. */
static const uint8_t kGlyphs[][7] = {
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, /* H */
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, /* E */
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, /* L */
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, /* O */
};
static const uint8_t kHello[] = {0, 1, 2, 2, 3};
#define SCALE 6u

static void SetUpDisplay(void) {
    /* Timing as the stock firmware sets it, then layer 1 over the whole active area. */
    LTDC_SSCR = (HSYNC - 1u) << 16 | (VSYNC - 1u);
    LTDC_BPCR = HBACK << 16 | VBACK;
    LTDC_AWCR = (HBACK + WIDTH) << 16 | (VBACK + HEIGHT);
    LTDC_TWCR = (HBACK + WIDTH + 10u) << 16 | (VBACK + HEIGHT + 4u);
    LTDC_L1WHPCR = (HBACK + WIDTH) << 16 | (HBACK + 1u);
    LTDC_L1WVPCR = (VBACK + HEIGHT) << 16 | (VBACK + 1u);
    LTDC_L1PFCR = LTDC_PIXEL_FORMAT_RGB565;
    LTDC_L1CACR = 0xFF;
    LTDC_L1BFCR = 0x0607; /* constant alpha times pixel alpha */
    LTDC_L1CFBAR = (uint32_t)FRAME_BUFFER;
    LTDC_L1CFBLR = LINE_BYTES << 16 | (LINE_BYTES + 7u);
    LTDC_L1CFBLNR = HEIGHT;
    LTDC_L1CR = LTDC_LxCR_LEN;
    /* The layer registers are shadowed: reload them now, before the controller runs. */
    LTDC_SRCR = LTDC_SRCR_IMR;
    LTDC_GCR = LTDC_GCR | LTDC_GCR_LTDCEN;
}

static void DrawGlyph(const uint8_t* glyph, uint32_t left, uint32_t top) {
    for (uint32_t row = 0; row < 7u * SCALE; ++row)
        for (uint32_t column = 0; column < 5u * SCALE; ++column)
            if (glyph[row / SCALE] & (0x10u >> (column / SCALE)))
                FRAME_BUFFER[(top + row) * WIDTH + left + column] = INK;
}

static void DrawHello(void) {
    for (uint32_t i = 0; i < WIDTH * HEIGHT; ++i) FRAME_BUFFER[i] = BACKGROUND;
    const uint32_t advance = 6u * SCALE;
    const uint32_t count = sizeof kHello;
    const uint32_t left = (WIDTH - (count * advance - SCALE)) / 2u;
    const uint32_t top = (HEIGHT - 7u * SCALE) / 2u;
    for (uint32_t i = 0; i < count; ++i) DrawGlyph(kGlyphs[kHello[i]], left + i * advance, top);
}

/* Where the program rests once the screen is drawn; tests stop here. */
__attribute__((noinline, used)) void Shown(void) {
    for (;;) {}
}

void Reset(void) {
    for (uint32_t* word = __bss_start; word < __bss_end; ++word) *word = 0;
    DrawHello();
    SetUpDisplay();
    Shown();
}
