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
// is listed only when it holds its first shown address. Its name is that address in
// hexadecimal, " - ", a memory name and a suffix: parts of kNameParts.
struct Region {
  uint16_t FirstShownHigh;
  uint8_t SizeLog2;
  uint8_t Parts;  // the memory name's part number in the high nibble, the suffix's in the low one
};
constexpr uint8_t kMappedFlash = 0;

// Part n is the text behind the n-th NUL; part 0 is empty.
constexpr char kNameParts[] =
    "\0ITCM RAM\0FLASH BANK 1\0FLASH BANK 2\0DTCM RAM\0AXI SRAM\0AHB SRAM\0SRD SRAM\0SPI FLASH"
    "\0 (+ 128 KB)\0 (+ 1 MB)\0 (+ 16MB)";
constexpr uint8_t Parts(uint8_t name, uint8_t suffix) { return static_cast<uint8_t>(name << 4 | suffix); }

const Region kRegions[] = {
    {0x0000, 16, Parts(1, 0)},           {0x0800, 18, Parts(2, 0)}, {0x0802, 18, Parts(2, 9)},
    {0x0810, 18, Parts(3, 0)},           {0x0812, 18, Parts(3, 9)}, {0x2000, 17, Parts(4, 0)},
    {0x2400, 20, Parts(5, 0)},           {0x3000, 17, Parts(6, 0)}, {0x3800, 15, Parts(7, 0)},
    {0x9000, kMappedFlash, Parts(8, 0)}, {0x9010, kMappedFlash, Parts(8, 10)},
    {0x9100, kMappedFlash, Parts(8, 11)},
};
constexpr uint32_t kRegionCount = sizeof kRegions / sizeof kRegions[0];
// The longest name, "08020000 - FLASH BANK 1 (+ 128 KB)", and its NUL.
constexpr uint32_t kRegionNameSize = 35;

const char* NamePart(uint32_t number) {
  const char* part = kNameParts;
  for (; number != 0; --number) part = NextText(part);
  return part;
}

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
  // The names live on the stack while the list runs.
  char names[kRegionCount][kRegionNameSize];
  for (const Region& region : kRegions) {
    if (!RegionWindow(region).Contains(FirstShown(region))) continue;
    char* const name = names[RegionList.Count];
    Format(name, kRegionNameSize, "%08X - %s%s", FirstShown(region), NamePart(region.Parts >> 4),
           NamePart(region.Parts & 0x0F));
    ListAdd(RegionList, name, OpenRegion, &region);
  }
  ListRun(RegionList, true);
}
