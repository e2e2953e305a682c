/* The entry table at 0x0801A000, through which the patched stock image enters the
   payload, and the few entry routines whose control flow needs assembly: they
   continue into stock routines with the stock caller's return address. */
#include "BootMailbox.h"
#include "StockFirmware.h"

#define SCB_VTOR 0xE000ED08

  .syntax unified
  .thumb

  /* Each slot is one B.W that changes no register, so the routine behind it runs
     with the caller's arguments and returns straight to the caller. */
  .section .entry_table,"ax",%progbits
  .global EntryTable
EntryTable:
  b.w StartRoutine          /* +0x00 reset vector */
  b.w DataInitHook          /* +0x04 */
  b.w MenuTriggerHook       /* +0x08 */
  .word 0                   /* +0x0C data word, written by the patcher */
  b.w PassThroughHook       /* +0x10 */
  b.w FlashCommandHook      /* +0x14 */
  b.w FlashStatusReadHook   /* +0x18 */
  b.w FlashStatusWriteHook  /* +0x1C */
  b.w FlashInitHook         /* +0x20 */

  .equ StockResetHandler, STOCK_RESET_HANDLER
  .equ StockDataInit, STOCK_DATA_INIT
  .equ StockPassThrough, STOCK_PASS_THROUGH
  .equ StockService, STOCK_SERVICE

/* Reset: start the program a launch left in the boot mailbox, otherwise hand the
   reset to the stock firmware with the stack untouched. */
  .section .text.StartRoutine,"ax",%progbits
  .global StartRoutine
  .type StartRoutine, %function
  .thumb_func
StartRoutine:
  ldr r0, =BOOT_MAILBOX_MAGIC_ADDR
  ldr r1, [r0]
  ldr r2, =BOOT_MAILBOX_MAGIC
  cmp r1, r2
  beq StartMailboxTarget
  b.w StockResetHandler
StartMailboxTarget:
  /* Consume the magic; the target address word stays. */
  movs r1, #0
  str r1, [r0]
  ldr r0, [r0, #4]          /* BOOT_MAILBOX_TARGET_ADDR: vector table to start */
  ldr r1, =SCB_VTOR
  str r0, [r1]
  dsb
  ldr r1, [r0]
  mov sp, r1
  ldr r1, [r0, #4]
  bx r1
  .ltorg
  .size StartRoutine, . - StartRoutine

/* Called once per start of the stock firmware: clear our RAM block, then continue
   into the stock routine this call site led to, returning behind the call site. */
  .section .text.DataInitHook,"ax",%progbits
  .global DataInitHook
  .type DataInitHook, %function
  .thumb_func
DataInitHook:
  push {r4, lr}
  bl ClearPayloadRam
  pop {r4, lr}
  b.w StockDataInit
  .size DataInitHook, . - DataInitHook

/* Straight on to the stock routine: no register and no stack word is touched. */
  .section .text.PassThroughHook,"ax",%progbits
  .global PassThroughHook
  .type PassThroughHook, %function
  .thumb_func
PassThroughHook:
  b.w StockPassThrough
  .size PassThroughHook, . - PassThroughHook

/* Watch the button word (and run the menu when triggered), then continue into the
   stock service routine the call site led to, returning behind the call site. */
  .section .text.MenuTriggerHook,"ax",%progbits
  .global MenuTriggerHook
  .type MenuTriggerHook, %function
  .thumb_func
MenuTriggerHook:
  push {r4, lr}
  bl MenuTriggerPoll
  pop {r4, lr}
  b.w StockService
  .size MenuTriggerHook, . - MenuTriggerHook
