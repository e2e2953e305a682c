/* The payload's memcpy: there is no C library, the compiler emits calls to it for
   struct copies, and the payload's bulk copies (frame buffers, program images, long LZ4
   literal runs) go through it.

   Every access is aligned, as the core may trap unaligned ones: bytes until the
   destination is word-aligned, then whole words, sixteen bytes a round, and bytes for
   the rest. When the source does not share the destination's alignment each word is
   joined from the two aligned source words it straddles; every source word read holds
   at least one byte to copy, so no read reaches past the source's last word. */
  .syntax unified
  .thumb

/* void* memcpy(void* destination, const void* source, size_t count) */
  .section .text.memcpy,"ax",%progbits
  .global memcpy
  .type memcpy, %function
  .thumb_func
memcpy:
  push {r0, r4-r8, lr}
  /* Below this many bytes lining the words up costs more than it saves. */
  cmp r2, #8
  blo .Lbytes
  rsb r3, r0, #0
  ands r3, #3
  beq .LdestinationAligned
  subs r2, r3
1:
  ldrb r4, [r1], #1
  strb r4, [r0], #1
  subs r3, #1
  bne 1b
.LdestinationAligned:
  ands r3, r1, #3
  bne .Ljoined

/* Source and destination share their alignment. */
  subs r2, #16
  blo 3f
2:
  ldm r1!, {r3-r6}
  stm r0!, {r3-r6}
  subs r2, #16
  bhs 2b
3:
  /* Bits 3 and 2 of the count left: eight bytes, then four. */
  lsls r3, r2, #29
  itt cs
  ldmcs r1!, {r3, r4}
  stmcs r0!, {r3, r4}
  itt mi
  ldrmi r3, [r1], #4
  strmi r3, [r0], #4
  and r2, #3
  b .Lbytes

/* The source lies r3 bytes past a word boundary. Little-endian: each destination word
   is the upper bytes of one source word (shifted down by r3 * 8 bits) and the lower
   bytes of the next (shifted up by 32 - r3 * 8). */
.Ljoined:
  lsls r3, #3
  rsb r12, r3, #32
  bic r1, #3
  ldr r4, [r1], #4
  subs r2, #16
  blo 5f
4:
  ldm r1!, {r5-r7, lr}
  lsrs r4, r3
  lsl r8, r5, r12
  orr r4, r8
  lsrs r5, r3
  lsl r8, r6, r12
  orr r5, r8
  lsrs r6, r3
  lsl r8, r7, r12
  orr r6, r8
  lsrs r7, r3
  lsl r8, lr, r12
  orr r7, r8
  stm r0!, {r4-r7}
  mov r4, lr
  subs r2, #16
  bhs 4b
5:
  adds r2, #12
  blo 7f
6:
  lsrs r4, r3
  ldr r5, [r1], #4
  lsl r8, r5, r12
  orr r4, r8
  str r4, [r0], #4
  mov r4, r5
  subs r2, #4
  bhs 6b
7:
  adds r2, #4
  /* Back to the byte after the last one copied: inside the word last read. */
  subs r1, #4
  add r1, r1, r3, lsr #3

.Lbytes:
  cbz r2, 9f
8:
  ldrb r3, [r1], #1
  strb r3, [r0], #1
  subs r2, #1
  bne 8b
9:
  pop {r0, r4-r8, pc}
  .size memcpy, . - memcpy
