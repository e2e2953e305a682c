#pragma once
// The boot mailbox: two words at the top of DTCM that survive a system reset and
// tell the start routine which program a launch prepared. Shared with assembly.
#include "BootMailboxWords.h"

#ifndef __ASSEMBLER__
#include <stdint.h>

// Magic first, then the vector table of the program to start after the reset.
inline void WriteBootMailbox(uint32_t vectorTable) {
    *reinterpret_cast<volatile uint32_t*>(BOOT_MAILBOX_MAGIC_ADDR) = BOOT_MAILBOX_MAGIC;
    *reinterpret_cast<volatile uint32_t*>(BOOT_MAILBOX_TARGET_ADDR) = vectorTable;
}
#endif
