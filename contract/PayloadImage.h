#pragma once
/* The payload's image as the patcher places and fills it and the payload reads it: its
   address inside the stock image, its entry table and its configuration block, built as
   "CFG", version 1 and empty rows; and the two RAM blocks the stock firmware leaves to it.
   Freestanding: the payload's compiler and the host's include it alike. The macros are
   shared with the payload's linker script, which is generated from them. */
#define PAYLOAD_ADDRESS            0x0801A000 /* runs in place here, inside the stock image */
#define PAYLOAD_ENTRY_TABLE_SIZE   0x24
#define PAYLOAD_MENU_CONFIG_OFFSET 0x40
#define PAYLOAD_MENU_CONFIG_SIZE   0x44
#define PAYLOAD_CODE_OFFSET        0xC0 /* code, literal pools and tables from here on */
#define PAYLOAD_IMAGE_BUDGET       8732 /* bytes the image may take at most */
/* DTCM: a block that the payload's data-init hook zero-fills at every start of the stock
   firmware, then a block that is never cleared. */
#define PAYLOAD_ZERO_RAM_FIRST 0x20011330
#define PAYLOAD_KEPT_RAM_FIRST 0x20011F2C
#define PAYLOAD_RAM_END        0x20011F44 /* one past the kept block */

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>

#include "DeviceMemoryMap.h"

namespace quillmark::contract {

inline constexpr uint32_t kPayloadAddress = PAYLOAD_ADDRESS;
static_assert(kFlashBank1.Contains(kPayloadAddress));
inline constexpr uint32_t kPayloadImageBudget = PAYLOAD_IMAGE_BUDGET;

inline constexpr AddressWindow kPayloadZeroRam{PAYLOAD_ZERO_RAM_FIRST, PAYLOAD_KEPT_RAM_FIRST - 1};
inline constexpr AddressWindow kPayloadKeptRam{PAYLOAD_KEPT_RAM_FIRST, PAYLOAD_RAM_END - 1};
static_assert(kDtcm.Contains(kPayloadZeroRam.First) && kDtcm.Contains(kPayloadKeptRam.Last));

// The entry table at the payload's start: branch slots, one data word (file system row 1's
// address) at 0x0C; the slots the stock firmware is sent to.
inline constexpr uint32_t kEntryDataWordOffset = 0x0C;
enum EntrySlot : uint32_t {
    kStartSlot = 0x00,
    kDataInitSlot = 0x04,
    kMenuTriggerSlot = 0x08,
    kPassThroughSlot = 0x10,
    kFlashCommandSlot = 0x14,
    kFlashStatusReadSlot = 0x18,
    kFlashStatusWriteSlot = 0x1C,
    kFlashInitSlot = 0x20,
};
inline constexpr EntrySlot kEntrySlots[] = {
    kStartSlot,        kDataInitSlot,        kMenuTriggerSlot,      kPassThroughSlot,
    kFlashCommandSlot, kFlashStatusReadSlot, kFlashStatusWriteSlot, kFlashInitSlot};
inline constexpr uint32_t kEntryTableSize = PAYLOAD_ENTRY_TABLE_SIZE;
static_assert(kFlashInitSlot + 4 == kEntryTableSize);

struct TFileSystemEntry {
    uint32_t Addr;  // first FILE record of the area, 0 for an empty row
    uint32_t Size;  // bytes; only shown, never used to bound a scan
};

struct TFirmwareEntry {
    uint32_t Addr;      // vector table of the firmware image, 0 for an empty row
    uint32_t NameAddr;  // NUL-terminated display name, 0 for none
};

inline constexpr int kMenuConfigRows = 4;

struct TMenuConfig {
    char Magic[3];
    uint8_t Version;
    TFileSystemEntry FileSystems[kMenuConfigRows];
    TFirmwareEntry Firmwares[kMenuConfigRows];
};

// Where the block lies in the payload, and what the build puts in it.
inline constexpr uint32_t kMenuConfigOffset = PAYLOAD_MENU_CONFIG_OFFSET;
inline constexpr char kMenuConfigMagic[3] = {'C', 'F', 'G'};
inline constexpr uint8_t kMenuConfigVersion = 1;

static_assert(sizeof(TFileSystemEntry) == 8 && sizeof(TFirmwareEntry) == 8);
static_assert(offsetof(TMenuConfig, Version) == 3);
static_assert(offsetof(TMenuConfig, FileSystems) == 0x04);
static_assert(offsetof(TMenuConfig, Firmwares) == 0x24);
static_assert(sizeof(TMenuConfig) == PAYLOAD_MENU_CONFIG_SIZE);
static_assert(kMenuConfigOffset >= kEntryTableSize);

// The code region follows the block; the bytes between the table, the block and the code
// are reserved and zero.
inline constexpr uint32_t kCodeOffset = PAYLOAD_CODE_OFFSET;
static_assert(kCodeOffset >= kMenuConfigOffset + sizeof(TMenuConfig));

}  // namespace quillmark::contract
#endif
