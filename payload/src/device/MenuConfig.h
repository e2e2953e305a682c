#pragma once
// The configuration block at payload offset 0x40 (device address 0x0801A040), laid out as
// the desktop programs' patcher fills it. The payload only reads its rows, in place.
#include "PayloadImage.h"

using quillmark::contract::kMenuConfigRows;
using quillmark::contract::TFileSystemEntry;
using quillmark::contract::TFirmwareEntry;
using quillmark::contract::TMenuConfig;

// Volatile: the rows are written into the image after the build, so the compiler
// must read them rather than fold the built zeros.
extern "C" const volatile TMenuConfig MenuConfig;
