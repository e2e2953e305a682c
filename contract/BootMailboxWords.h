#pragma once
/* The boot mailbox: two words at the top of DTCM that survive a system reset and tell the
   payload's start routine which program a launch prepared: the magic first, then the
   vector table of the program to start. Macros, so that the payload's assembly shares them. */
#define BOOT_MAILBOX_MAGIC_ADDR  0x2001FFF8
#define BOOT_MAILBOX_TARGET_ADDR 0x2001FFFC
#define BOOT_MAILBOX_MAGIC       0x544F4F42 /* the bytes "BOOT" */
