/* The payload image runs in place at 0x0801A000 inside the patched stock image.
   Fixed layout: entry table, configuration block, then code. Every budget is an
   ASSERT so that an overflow fails the link instead of the device. */
ENTRY(EntryTable)

MEMORY
{
  FLASH    (rx) : ORIGIN = 0x0801A000, LENGTH = 16K
  /* Zero-filled by DataInitHook at every start of the stock firmware. */
  RAM_ZERO (rw) : ORIGIN = 0x20011330, LENGTH = 0x20011F2C - 0x20011330
  /* Never cleared; always written before it is read. */
  RAM_KEEP (rw) : ORIGIN = 0x20011F2C, LENGTH = 0x20011F44 - 0x20011F2C
}

PayloadZeroRamStart = ORIGIN(RAM_ZERO);
PayloadZeroRamEnd = ORIGIN(RAM_ZERO) + LENGTH(RAM_ZERO);

SECTIONS
{
  .image :
  {
    KEEP(*(.entry_table))
    EntryTableEnd = .;
    . = 0x40;                     /* 0x24-0x3F reserved, zero */
    KEEP(*(.menu_config))
    MenuConfigEnd = .;
    . = 0xC0;                     /* 0x84-0xBF reserved, zero */
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > FLASH =0

  /* Everything constant lives in flash; there is no start-up code to copy data. */
  .data : { *(.data .data.*) } > RAM_ZERO AT > FLASH
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) } > FLASH

  .bss (NOLOAD) : { *(.bss .bss.* COMMON) } > RAM_ZERO
  .noinit (NOLOAD) : { *(.noinit) *(.noinit.*) } > RAM_KEEP

  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) }
}

/* What the image and the two RAM blocks hold, for the benchmark's report. */
PayloadImageSize = SIZEOF(.image);
PayloadZeroRamUsed = SIZEOF(.bss);
PayloadKeptRamUsed = SIZEOF(.noinit);

ASSERT(EntryTableEnd - ADDR(.image) == 0x24, "entry table must be 0x24 bytes")
ASSERT(MenuConfig == 0x0801A040, "TMenuConfig must lie at payload offset 0x40")
ASSERT(MenuConfigEnd - ADDR(.image) == 0x84, "TMenuConfig must be 0x44 bytes")
ASSERT(SIZEOF(.data) == 0, "initialised RAM data is not allowed: make it const")
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not allowed: nothing runs them")
ASSERT(SIZEOF(.image) <= 8732, "payload image exceeds 8732 bytes")
ASSERT(SIZEOF(.bss) <= LENGTH(RAM_ZERO), "zero-filled RAM block 0x20011330-0x20011F2B overflowed")
ASSERT(SIZEOF(.noinit) <= LENGTH(RAM_KEEP), "kept RAM block 0x20011F2C-0x20011F43 overflowed")
