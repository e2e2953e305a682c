/* A program for the homebrew menu's launcher. The launch copies the loadable segments to
   their load addresses (load address = run address here), then a reset starts the program
   through the vector table at 0x24000000, the start of AXI SRAM. Everything lies below
   0x24040000, clear of the frame buffer and of the stack the launch copies on
   (0x240FFC00-0x240FFFFF). */
ENTRY(Reset)
MEMORY
{
  program (rwx) : ORIGIN = 0x24000000, LENGTH = 0x40000
}
SECTIONS
{
  .vectors : { KEEP(*(.vectors)) } > program
  ASSERT(ADDR(.vectors) == 0x24000000, "the launcher starts every program at 0x24000000")
  .text : { *(.text*) *(.rodata*) } > program
  .data : { *(.data*) } > program
  .bss (NOLOAD) : { __bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); __bss_end = .; } > program
  /DISCARD/ : { *(.ARM.attributes) *(.comment) *(.note*) }
}
