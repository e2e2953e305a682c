// The menu trigger: watches the stock button word and, once the combination has
// been pressed and fully released, runs the menu over the stock firmware's display.
#include <string.h>

#include "Display.h"
#include "MainMenu.h"
#include "MenuScreen.h"
#include "PayloadRam.h"
#include "Registers.h"
#include "StockFirmware.h"
#include "SystemControl.h"

extern "C" {
// C names: the device model reads them from payload.elf.
uint8_t MenuTriggerArmed;  // cleared at every start of the stock firmware
PAYLOAD_NOINIT uint32_t MenuRunSavedIser[kNvicWords];
uint8_t MenuRunPe3WasHigh;  // written by every menu run before it is read
}

namespace {

constexpr uint32_t kArmingWord = 0x51;  // the button combination in the stock button word
constexpr uint32_t kNoButton = 0;

constexpr uint16_t kScreenWidth = 320;
constexpr uint16_t kScreenHeight = 240;
constexpr uint32_t kMenuFrameSize = kScreenWidth * kScreenHeight;  // one 8-bit frame
constexpr uint32_t kStockLineBytes = 2;                            // RGB565

const ClutEntry kMenuColours[] = {
    {0xFE, 0, 0, 0},
    {0xFF, 255, 255, 255},
    {0xFD, 255, 0, 0},
    {0xFC, 255, 0, 128},
};

uint8_t* BufferAt(uint32_t address) { return reinterpret_cast<uint8_t*>(address); }

void DisableInterruptsSaving() {
    // Remember which of interrupts 0-95 are enabled, then disable all of them.
    for (int i = 0; i < kNvicWords; ++i) MenuRunSavedIser[i] = Reg32(NVIC_ISER0 + 4 * i);
    for (int i = 0; i < kNvicWords; ++i) Reg32(NVIC_ICER0 + 4 * i) = 0xFFFFFFFF;
    DataSyncBarrier();
    InstructionSyncBarrier();
}

void RestoreInterrupts() {
    // Re-enable exactly the interrupts that were enabled before.
    for (int i = 0; i < kNvicWords; ++i) Reg32(NVIC_ISER0 + 4 * i) = MenuRunSavedIser[i];
    DataSyncBarrier();
    InstructionSyncBarrier();
}

void LowerPe3Saving() {
    MenuRunPe3WasHigh = 0;
    if (Reg32(GPIOE_ODR) & GPIO_PIN3) {
        Reg32(GPIOE_BSRR) = GPIOE_BSRR_BR3;
        MenuRunPe3WasHigh = 1;
    }
}

void RestorePe3() {
    if (MenuRunPe3WasHigh) Reg32(GPIOE_BSRR) = GPIOE_BSRR_BS3;
}

void TakeOverDisplay(uint8_t* menuBuffer) {
    WaitVSync();
    EnableLayer(1, false);  // the stock firmware's layer 2 stays off during the run

    // Layer 1 becomes a double-buffered 8-bit screen inside the stock off-screen buffer.
    SelectContext(0);
    SetupLayer(menuBuffer, menuBuffer + kMenuFrameSize, kScreenWidth, kScreenHeight, kPixelFormatL8, &DrawOps8Bit,
               true);
    LoadClut(kMenuColours, sizeof kMenuColours / sizeof kMenuColours[0]);
    EnableClut(true);
    Clear(kScreenColour);
    SetColours(kTextColour, kScreenColour);

    // The 8-bit screen becomes visible at this reload.
    WaitVSync();
    Present(true);
}

void GiveBackDisplay(uint8_t* stockBuffer, uint8_t* menuBuffer) {
    WaitVSync();
    SetFrameAddress(0, stockBuffer);
    SetPixelFormat(0, kPixelFormatRgb565);
    SetLineLength(0, kScreenWidth, kScreenHeight, kStockLineBytes);
    EnableClut(false);
    EnableLayer(1, true);
    Reload(true);

    // Both stock frame buffers hold the same frame again, in memory: the stock firmware
    // may show the copy without cleaning the cache first.
    memcpy(menuBuffer, stockBuffer, stock::kFrameBufferSize);
    CleanInvalidateDataCache();
}

void RunMenu() {
    // Draw into the stock buffer that is not on screen; anything unexpected ends the run.
    const uint32_t shown = Reg32(LTDC_L1CFBAR);
    uint32_t menuBuffer;
    if (shown == stock::kFrameBufferA) {
        menuBuffer = stock::kFrameBufferB;
    } else if (shown == stock::kFrameBufferB) {
        menuBuffer = stock::kFrameBufferA;
    } else {
        return;
    }
    TakeOverDisplay(BufferAt(menuBuffer));
    RunMainList();
    GiveBackDisplay(BufferAt(shown), BufferAt(menuBuffer));
}

}  // namespace

// Called by MenuTriggerHook each time the stock firmware passes its call site.
extern "C" void MenuTriggerPoll() {
    const uint32_t buttons = stock::ButtonWord();
    if (buttons == kArmingWord) {
        MenuTriggerArmed = 1;
        return;
    }
    if (!MenuTriggerArmed || buttons != kNoButton) return;

    MenuTriggerArmed = 0;
    DisableInterruptsSaving();
    LowerPe3Saving();
    RunMenu();
    RestorePe3();
    RestoreInterrupts();
}
