#include <string.h>

#include "Buttons.h"
#include "DeviceMemory.h"
#include "Display.h"
#include "MenuScreen.h"
#include "Pages.h"
#include "StockFirmware.h"
#include "ViewerPaging.h"

namespace {

constexpr uint32_t kBytesPerLine = 10;
constexpr uint32_t kLines = 20;
constexpr uint32_t kPageBytes = kBytesPerLine * kLines;
constexpr uint32_t kFastStep = 0x1000;

// A region shows first the address whose upper half is `FirstShownHigh` (the lower half
// is 0). It is the memory block of 2^SizeLog2 bytes that holds that address (all of them
// are aligned to their size), or the mapped flash as far as the chip reaches; a region
// is listed only when it holds its first shown address.
struct Region {
    uint16_t FirstShownHigh;
    uint8_t SizeLog2;
};
constexpr uint8_t kMappedFlash = 0;

const Region kRegions[] = {
    {0x0000, 16}, {0x0800, 18}, {0x0802, 18}, {0x0810, 18},           {0x0812, 18},           {0x2000, 17},
    {0x2400, 20}, {0x3000, 17}, {0x3800, 15}, {0x9000, kMappedFlash}, {0x9010, kMappedFlash}, {0x9100, kMappedFlash},
};
constexpr uint32_t kRegionCount = sizeof kRegions / sizeof kRegions[0];

// The regions' names in their order, each ending in its NUL. They stay in flash: built
// on the stack they took 420 bytes of the stock caller's stack while the list ran.
constexpr char kRegionNames[] =
    "00000000 - ITCM RAM\0"
    "08000000 - FLASH BANK 1\0"
    "08020000 - FLASH BANK 1 (+ 128 KB)\0"
    "08100000 - FLASH BANK 2\0"
    "08120000 - FLASH BANK 2 (+ 128 KB)\0"
    "20000000 - DTCM RAM\0"
    "24000000 - AXI SRAM\0"
    "30000000 - AHB SRAM\0"
    "38000000 - SRD SRAM\0"
    "90000000 - SPI FLASH\0"
    "90100000 - SPI FLASH (+ 1 MB)\0"
    "91000000 - SPI FLASH (+ 16MB)";

uint32_t FirstShown(const Region& region) { return static_cast<uint32_t>(region.FirstShownHigh) << 16; }

[[gnu::noinline]] AddressWindow RegionWindow(const Region& region) {
    if (region.SizeLog2 == kMappedFlash) return MappedFlashWindow(ExternalFlashSize());
    const uint32_t size = 1u << region.SizeLog2;
    const uint32_t first = FirstShown(region) & ~(size - 1);
    return {first, first + size - 1};
}

ListMenu RegionList;
ListItem RegionItems[kRegionCount];

// A line of the page is one text: the address, two blanks, the bytes in hexadecimal
// with a blank between them, two blanks and the bytes as characters. Blank cells show
// the page's own colour, so the columns stand where they would drawn one by one.
constexpr uint32_t kHexCell = 10;
constexpr uint32_t kCharacterCell = kHexCell + 3 * kBytesPerLine + 1;
constexpr uint32_t kLineSize = kCharacterCell + kBytesPerLine + 1;

char HexDigit(uint32_t value) { return static_cast<char>(value < 10 ? '0' + value : 'A' - 10 + value); }

void DrawViewerPage(uint32_t first) {
    BeginPage("MEMORY VIEWER");
    for (uint32_t line = 0; line < kLines; ++line) {
        const uint32_t address = first + kBytesPerLine * line;
        char text[kLineSize];
        memset(text, ' ', kCharacterCell);
        Format(text, kLineSize, "%08X", address);
        text[8] = ' ';
        // Read each shown byte once.
        const volatile uint8_t* memory = reinterpret_cast<const volatile uint8_t*>(address);
        for (uint32_t i = 0; i < kBytesPerLine; ++i) {
            const uint8_t byte = memory[i];
            text[kHexCell + 3 * i] = HexDigit(byte >> 4);
            text[kHexCell + 3 * i + 1] = HexDigit(byte & 0x0F);
            text[kCharacterCell + i] = ShownCharacter(byte);
        }
        text[kLineSize - 1] = '\0';
        DrawText(6, 27 + 10 * line, text);
    }
}

// Shows the window from `first` on; `last` is the start of its last page.
void RunViewer(uint32_t start, uint32_t last, uint32_t first) {
    uint32_t current = first;
    bool redraw = true;
    uint32_t previous = 0;
    bool leave = false;
    do {
        if (redraw) {
            DrawViewerPage(current);
            Present(true);
            redraw = false;
        }
        const uint32_t buttons = ReadButtons();
        const uint32_t released = Released(previous, buttons);
        if (released & KEY_BACK) leave = true;

        // Direction keys act on release, or on every poll while held with SELECT.
        const bool fast = buttons & KEY_SELECT;
        const uint32_t acting = fast ? released | buttons : released;
        if ((acting & KEY_UP) && PageBack(current, start, kPageBytes)) redraw = true;
        if ((acting & KEY_DOWN) && PageForward(current, last, kPageBytes)) redraw = true;
        if ((acting & KEY_LEFT) && PageBack(current, start, kFastStep)) redraw = true;
        if ((acting & KEY_RIGHT) && PageForward(current, last, kFastStep)) redraw = true;
        if (buttons & KEY_REFRESH) redraw = true;

        if (!fast) stock::Delay(kPollDelay);
        stock::Service();
        previous = buttons;
    } while (!leave);
}

void OpenRegion(const ListActionArgs* args) {
    const Region& region = *static_cast<const Region*>(args->Item->Data);
    const AddressWindow window = RegionWindow(region);
    RunViewer(window.First, window.Last - (kPageBytes - 1), FirstShown(region));
}

}  // namespace

void OpenMemoryViewer(const ListActionArgs*) {
    InitMenuList(RegionList, "MEMORY VIEWER", RegionItems);
    const char* name = kRegionNames;
    for (const Region& region : kRegions) {
        if (RegionWindow(region).Contains(FirstShown(region))) ListAdd(RegionList, name, OpenRegion, &region);
        name = NextText(name);
    }
    ListRun(RegionList, true);
}
