#pragma once
// The payload's image as the patcher places and fills it and the payload reads it: its
// address inside the stock image, its entry table and its configuration block, built as
// "CFG", version 1 and empty rows. Freestanding: the payload's compiler and the host's
// include it alike.
#include <stddef.h>
#include <stdint.h>

#include "DeviceMemoryMap.h"

namespace quillmark::contract {

// The payload runs in place here, inside the stock image in bank 1.
inline constexpr uint32_t kPayloadAddress = 0x0801A000;
static_assert(kFlashBank1.Contains(kPayloadAddress));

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
inline constexpr uint32_t kEntryTableSize = 0x24;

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
inline constexpr uint32_t kMenuConfigOffset = 0x40;
inline constexpr char kMenuConfigMagic[3] = {'C', 'F', 'G'};
inline constexpr uint8_t kMenuConfigVersion = 1;

static_assert(sizeof(TFileSystemEntry) == 8 && sizeof(TFirmwareEntry) == 8);
static_assert(offsetof(TMenuConfig, Version) == 3);
static_assert(offsetof(TMenuConfig, FileSystems) == 0x04);
static_assert(offsetof(TMenuConfig, Firmwares) == 0x24);
static_assert(sizeof(TMenuConfig) == 0x44);
static_assert(kMenuConfigOffset >= kEntryTableSize);

}  // namespace quillmark::contract
