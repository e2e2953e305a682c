/*
 * Shows device memory as hex and characters, a page at a time. OpenMemoryViewer builds a list of
 * regions; choosing one calls OpenRegion, which finds its MemoryRegion in the item's Data and
 * hands the bounds to RunViewer. That loop polls the buttons, moves the page address within the
 * bounds and redraws until BACK is released. Memory is read directly at the shown address, so the
 * bounds in kRegions decide what gets read.
 */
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

// Start and End limit the paging, while FirstShown only picks the opening page: the entry at
// 08020000 can still be paged back to 08000000.
struct MemoryRegion {
  const char* Name;
  uint32_t Start;
  uint32_t End;  // exclusive; for the external flash taken from the controller instead
  uint32_t FirstShown;
  bool ExternalFlash;
  uint32_t ListedAbove;  // listed only when the external flash is larger than this
};

// List items keep pointers into this table, so it has to outlive the list.
const MemoryRegion kRegions[] = {
    {"00000000 - ITCM RAM", 0x00000000, 0x00010000, 0x00000000, false, 0},
    {"08000000 - FLASH BANK 1", 0x08000000, 0x08040000, 0x08000000, false, 0},
    {"08020000 - FLASH BANK 1 (+ 128 KB)", 0x08000000, 0x08040000, 0x08020000, false, 0},
    {"08100000 - FLASH BANK 2", 0x08100000, 0x08140000, 0x08100000, false, 0},
    {"08120000 - FLASH BANK 2 (+ 128 KB)", 0x08100000, 0x08140000, 0x08120000, false, 0},
    {"20000000 - DTCM RAM", 0x20000000, 0x20020000, 0x20000000, false, 0},
    {"24000000 - AXI SRAM", 0x24000000, 0x24100000, 0x24000000, false, 0},
    {"30000000 - AHB SRAM", 0x30000000, 0x30020000, 0x30000000, false, 0},
    {"38000000 - SRD SRAM", 0x38000000, 0x38008000, 0x38000000, false, 0},
    {"90000000 - SPI FLASH", kMappedFlashBase, 0, 0x90000000, true, 0},
    {"90100000 - SPI FLASH (+ 1 MB)", kMappedFlashBase, 0, 0x90100000, true, 0x100000},
    {"91000000 - SPI FLASH (+ 16MB)", kMappedFlashBase, 0, 0x91000000, true, 0x1000000},
};
constexpr uint32_t kRegionCount = sizeof kRegions / sizeof kRegions[0];

ListMenu RegionList;
// Sized from the table, so there is room even when every region is listed.
ListItem RegionItems[kRegionCount];

void DrawViewerPage(uint32_t first) {
  BeginPage("MEMORY VIEWER");
  for (uint32_t line = 0; line < kLines; ++line) {
    // The twenty lines run from y 27 to y 217.
    const uint32_t y = 27 + 10 * line;
    const uint32_t address = first + kBytesPerLine * line;
    char text[kAddressSize];
    Format(text, kAddressSize, "%08X", address);
    DrawText(6, y, text);

    // Read each shown byte once, then draw it as hex and as a character.
    uint8_t bytes[kBytesPerLine];
    char characters[kBytesPerLine + 1];
    // Volatile makes the compiler fetch the bytes anew on each redraw, so that a refresh shows
    // changed memory.
    const volatile uint8_t* memory = reinterpret_cast<const volatile uint8_t*>(address);
    for (uint32_t i = 0; i < kBytesPerLine; ++i) {
      bytes[i] = memory[i];
      characters[i] = ShownCharacter(bytes[i]);
    }
    characters[kBytesPerLine] = '\0';
    // Ten bytes and nine separators take 29 cells, which must fit between x 66 and the characters
    // at x 252.
    DrawHex(66, y, bytes, kBytesPerLine, ' ');
    DrawText(252, y, characters);
  }
}

void RunViewer(uint32_t start, uint32_t end, uint32_t first) {
  // The highest page address whose 200 bytes all lie below `end`: for an end of 0x08040000 it is
  // 0x0803FF38.
  const uint32_t last = end - kPageBytes;
  uint32_t current = first;
  bool redraw = true;
  uint32_t previous = 0;
  bool leave = false;
  do {
    // Drawing happens only on request; the flag starts true for the first page, and other passes
    // just poll.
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
    const auto acts = [&](uint32_t key) { return (released & key) || (fast && (buttons & key)); };
    // The paging call runs only when its key acts, and its result decides whether to redraw. Going
    // back is bounded by `start`, going forward by `last`.
    if (acts(KEY_UP) && PageBack(current, start, kPageBytes)) redraw = true;
    if (acts(KEY_DOWN) && PageForward(current, last, kPageBytes)) redraw = true;
    if (acts(KEY_LEFT) && PageBack(current, start, kFastStep)) redraw = true;
    if (acts(KEY_RIGHT) && PageForward(current, last, kFastStep)) redraw = true;
    // Tests the held state, not the release, so holding the key redraws on each pass and follows
    // memory that changes.
    if (buttons & KEY_REFRESH) redraw = true;

    // Fast paging skips the wait and is paced by the drawing; the service call still runs on every
    // pass.
    if (!fast) stock::Delay(kPollDelay);
    stock::Service();
    // Must come after all key tests, as Released compares this poll with the one before.
    previous = buttons;
  } while (!leave);
}

// Worked out from the controller's setting at each opening: 16 MB gives 0x91000000.
uint32_t MappedFlashEnd() { return static_cast<uint32_t>(kMappedFlashBase + ExternalFlashSize()); }

void OpenRegion(const ListActionArgs* args) {
  // The cast relies on OpenMemoryViewer passing a MemoryRegion pointer for each item it adds.
  const auto& region = *static_cast<const MemoryRegion*>(args->Item->Data);
  RunViewer(region.Start, region.ExternalFlash ? MappedFlashEnd() : region.End, region.FirstShown);
}

}  // namespace

void OpenMemoryViewer(const ListActionArgs*) {
  InitMenuList(RegionList, "MEMORY VIEWER", RegionItems);
  const uint64_t flashSize = ExternalFlashSize();
  for (const MemoryRegion& region : kRegions) {
    // The comparison is strict: a flash of exactly 1 MB does not list the entry at 90100000, which
    // would begin at its end. Regions with 0 are listed whatever the size, as the size is at least
    // 2.
    if (flashSize > region.ListedAbove) ListAdd(RegionList, region.Name, OpenRegion, &region);
  }
  ListRun(RegionList, true);
}
