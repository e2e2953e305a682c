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
constexpr uint32_t kAddressSize = 60;

// Each region's name starts with the eight hexadecimal digits of the address the viewer
// shows first. The region is the memory block of its size that holds that address (all
// of them are aligned to their size), or the mapped flash as far as the chip reaches; a
// region is listed only when it holds its first shown address.
const char* const kRegionNames[] = {
    "00000000 - ITCM RAM",
    "08000000 - FLASH BANK 1",
    "08020000 - FLASH BANK 1 (+ 128 KB)",
    "08100000 - FLASH BANK 2",
    "08120000 - FLASH BANK 2 (+ 128 KB)",
    "20000000 - DTCM RAM",
    "24000000 - AXI SRAM",
    "30000000 - AHB SRAM",
    "38000000 - SRD SRAM",
    "90000000 - SPI FLASH",
    "90100000 - SPI FLASH (+ 1 MB)",
    "91000000 - SPI FLASH (+ 16MB)",
};
constexpr uint32_t kRegionCount = sizeof kRegionNames / sizeof kRegionNames[0];
constexpr uint8_t kMappedFlash = 0;
// Each region's size as a power of two, by the same index.
const uint8_t kRegionSizeLog2[kRegionCount] = {16, 18, 18, 18, 18, 17, 20, 17, 15, kMappedFlash, kMappedFlash,
                                               kMappedFlash};
constexpr uint32_t kAddressDigits = 8;

uint32_t FirstShown(const char* name) {
  uint32_t address = 0;
  for (uint32_t i = 0; i < kAddressDigits; ++i) {
    const uint32_t digit = static_cast<uint32_t>(name[i]);
    address = address << 4 | (digit <= '9' ? digit - '0' : digit - 'A' + 10);
  }
  return address;
}

[[gnu::noinline]] AddressWindow RegionWindow(uint32_t region) {
  const uint32_t sizeLog2 = kRegionSizeLog2[region];
  if (sizeLog2 == kMappedFlash) return MappedFlashWindow(ExternalFlashSize());
  const uint32_t size = 1u << sizeLog2;
  const uint32_t first = FirstShown(kRegionNames[region]) & ~(size - 1);
  return {first, first + size - 1};
}

ListMenu RegionList;
ListItem RegionItems[kRegionCount];

void DrawViewerPage(uint32_t first) {
  BeginPage("MEMORY VIEWER");
  for (uint32_t line = 0; line < kLines; ++line) {
    const uint32_t y = 27 + 10 * line;
    const uint32_t address = first + kBytesPerLine * line;
    char text[kAddressSize];
    Format(text, kAddressSize, "%08X", address);
    DrawText(6, y, text);

    // Read each shown byte once, then draw it as hex and as a character.
    uint8_t bytes[kBytesPerLine];
    char characters[kBytesPerLine + 1];
    const volatile uint8_t* memory = reinterpret_cast<const volatile uint8_t*>(address);
    for (uint32_t i = 0; i < kBytesPerLine; ++i) {
      bytes[i] = memory[i];
      characters[i] = ShownCharacter(bytes[i]);
    }
    characters[kBytesPerLine] = '\0';
    DrawHex(66, y, bytes, kBytesPerLine, ' ');
    DrawText(252, y, characters);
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
  const auto* name = static_cast<const char* const*>(args->Item->Data);
  const AddressWindow window = RegionWindow(static_cast<uint32_t>(name - kRegionNames));
  RunViewer(window.First, window.Last - (kPageBytes - 1), FirstShown(*name));
}

}  // namespace

void OpenMemoryViewer(const ListActionArgs*) {
  InitMenuList(RegionList, "MEMORY VIEWER", RegionItems);
  for (uint32_t region = 0; region < kRegionCount; ++region) {
    const char* const& name = kRegionNames[region];
    if (RegionWindow(region).Contains(FirstShown(name))) ListAdd(RegionList, name, OpenRegion, &name);
  }
  ListRun(RegionList, true);
}
