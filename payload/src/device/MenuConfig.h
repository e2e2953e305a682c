#pragma once
// The configuration block at payload offset 0x40 (device address 0x0801A040). The
// patcher fills its rows; the payload only reads them, in place.
#include <stdint.h>

struct TFileSystemEntry {
  uint32_t Addr;  // first FILE record of the area, 0 for an empty row
  uint32_t Size;  // bytes; only shown, never used to bound a scan
};

struct TFirmwareEntry {
  uint32_t Addr;      // vector table of the firmware image, 0 for an empty row
  uint32_t NameAddr;  // NUL-terminated display name, 0 for none
};

constexpr int kMenuConfigRows = 4;

struct TMenuConfig {
  char Magic[3];
  uint8_t Version;
  TFileSystemEntry FileSystems[kMenuConfigRows];
  TFirmwareEntry Firmwares[kMenuConfigRows];
};
static_assert(sizeof(TMenuConfig) == 0x44);

// Volatile: the rows are written into the image after the build, so the compiler
// must read them rather than fold the built zeros.
extern "C" const volatile TMenuConfig MenuConfig;
