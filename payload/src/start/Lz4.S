/* Unpacker for one block of the LZ4 block format (contract in Lz4.h).

   A launch unpacks whole program images with it, some eighteen output bytes per
   sequence, so it counts instructions. Most sequences have both lengths below 15 and
   start far enough from both ends that they cannot run past either: those take the
   short path, which checks only the match offset, copies the literals by a straight
   line of byte moves entered at their length and the match two bytes a round (a
   straight line for it too would be faster by about a third of an instruction per
   output byte, and 100 bytes larger). Every other sequence takes the checked
   path, which tests each length against what is left of the block and the output.
   Byte accesses only, apart from memcpy (which aligns its own): the core may trap
   unaligned ones. */
  .syntax unified
  .thumb

/* The short path reads at most the token, 14 literals and a 2-byte offset, and writes
   at most 14 literals and an 18-byte match. */
  .equ ShortSequenceRead, 1 + 14 + 2
  .equ ShortSequenceWritten, 14 + 18

/* Registers kept over the whole loop; r0-r2, r12 and lr are scratch.
   r0 holds a length whenever one is read, r1 the match offset minus 1. */
  in        .req r4   /* next block byte */
  out       .req r5   /* next output byte */
  token     .req r6
  byte      .req r7   /* the byte being moved */
  inShort   .req r8   /* the short path runs while in < inShort */
  outShort  .req r9   /*                     and out < outShort */
  inEnd     .req r10
  outEnd    .req r11
  dest      .req r3   /* the destination; memcpy clobbers it, the stack keeps it */

/* uint32_t Lz4Unpack(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                      uint32_t capacity) */
  .section .text.Lz4Unpack,"ax",%progbits
  .global Lz4Unpack
  .type Lz4Unpack, %function
  .thumb_func
Lz4Unpack:
  push {r2, r4-r11, lr}
  mov in, r0
  mov out, r2
  add inEnd, r0, r1
  add outEnd, r2, r3
  /* Limits for the short path; spans too small for it get limits no position is below. */
  mov inShort, r0
  subs r1, #ShortSequenceRead - 1
  it hi
  addhi inShort, r0, r1
  mov outShort, r2
  subs r3, #ShortSequenceWritten - 1
  it hi
  addhi outShort, r2, r3
  mov dest, r2
  b .Lnext

/* --- the short path --- */
.LshortSequence:
  ldrb token, [in], #1
  lsrs r0, token, #4
  tbb [pc, r0]
.LliteralTable:
  .byte (.Lliterals0 - .LliteralTable) / 2
  .byte (.Lliterals1 - .LliteralTable) / 2
  .byte (.Lliterals2 - .LliteralTable) / 2
  .byte (.Lliterals3 - .LliteralTable) / 2
  .byte (.Lliterals4 - .LliteralTable) / 2
  .byte (.Lliterals5 - .LliteralTable) / 2
  .byte (.Lliterals6 - .LliteralTable) / 2
  .byte (.Lliterals7 - .LliteralTable) / 2
  .byte (.Lliterals8 - .LliteralTable) / 2
  .byte (.Lliterals9 - .LliteralTable) / 2
  .byte (.Lliterals10 - .LliteralTable) / 2
  .byte (.Lliterals11 - .LliteralTable) / 2
  .byte (.Lliterals12 - .LliteralTable) / 2
  .byte (.Lliterals13 - .LliteralTable) / 2
  .byte (.Lliterals14 - .LliteralTable) / 2
  .byte (.LlongLiterals - .LliteralTable) / 2
  /* Literals never overlap the output, so they go last byte first from fixed bases. */
.Lliterals14: ldrb byte, [in, #13]; strb byte, [out, #13]
.Lliterals13: ldrb byte, [in, #12]; strb byte, [out, #12]
.Lliterals12: ldrb byte, [in, #11]; strb byte, [out, #11]
.Lliterals11: ldrb byte, [in, #10]; strb byte, [out, #10]
.Lliterals10: ldrb byte, [in, #9]; strb byte, [out, #9]
.Lliterals9: ldrb byte, [in, #8]; strb byte, [out, #8]
.Lliterals8: ldrb byte, [in, #7]; strb byte, [out, #7]
.Lliterals7: ldrb byte, [in, #6]; strb byte, [out, #6]
.Lliterals6: ldrb byte, [in, #5]; strb byte, [out, #5]
.Lliterals5: ldrb byte, [in, #4]; strb byte, [out, #4]
.Lliterals4: ldrb byte, [in, #3]; strb byte, [out, #3]
.Lliterals3: ldrb byte, [in, #2]; strb byte, [out, #2]
.Lliterals2: ldrb byte, [in, #1]; strb byte, [out, #1]
.Lliterals1: ldrb byte, [in, #0]; strb byte, [out, #0]
.Lliterals0:
  add in, r0
  add out, r0

/* Reads the match offset and checks it; two block bytes are known to be left. */
.Loffset:
  ldrb r1, [in], #1
  ldrb r2, [in], #1
  orr r1, r1, r2, lsl #8
  subs r2, out, dest
  /* Offset 0 wraps round and fails like one reaching before the destination. */
  subs r1, #1
  cmp r1, r2
  bhs .Ldone
  /* The carry is clear here, so this is out - (offset - 1) - 1: the match's source. */
  sbc r2, out, r1
  and r0, token, #15
  cmp r0, #15
  beq .LlongMatch
  adds r0, #4

/* Copies the match of length r0 from r2; room for it is known to be left. A match may
   overlap the bytes it produces, so it goes first byte first, each byte read after
   every byte before it was written: one odd byte, then two a round. */
.LcopyMatch:
  lsrs r0, #1
  bcc 1f
  ldrb byte, [r2], #1
  strb byte, [out], #1
1:
  ldrb byte, [r2], #1
  strb byte, [out], #1
  ldrb byte, [r2], #1
  strb byte, [out], #1
  subs r0, #1
  bne 1b

/* Each sequence starts here, on the short path when it starts far enough from both ends. */
.Lnext:
  cmp in, inShort
  bhs .LcheckedSequence
  cmp out, outShort
  blo .LshortSequence

/* --- the checked path --- */
.LcheckedSequence:
  cmp in, inEnd
  beq .Ldone
  ldrb token, [in], #1
  lsrs r0, token, #4
  cmp r0, #15
  beq .LlongLiterals
  sub r12, outEnd, out
  cmp r0, r12
  bhi .Ldone
  b .LliteralsFitTheOutput
.LlongLiterals:
  /* The extension stops at the room left in the output. */
  sub r12, outEnd, out
  bl .Lextend
.LliteralsFitTheOutput:
  sub r12, inEnd, in
  cmp r0, r12
  bhi .Ldone
  mov r2, r0
  mov r1, in
  mov r0, out
  add in, r2
  add out, r2
  bl memcpy
  ldr dest, [sp]
  /* Far from both ends the offset and a short match fit; a long one checks its own. */
  cmp in, inShort
  bhs .LcheckedMatch
  cmp out, outShort
  blo .Loffset
.LcheckedMatch:
  /* The last sequence may hold only literals. */
  sub r12, inEnd, in
  cmp r12, #2
  blo .Ldone
  and r0, token, #15
  cmp r0, #15
  beq .Loffset
  adds r0, #4
  sub r12, outEnd, out
  cmp r0, r12
  bls .Loffset
.Ldone:
  subs r0, out, dest
  pop {r2, r4-r11, pc}

/* A match whose length goes on in extension bytes, with r2 its source. */
.LlongMatch:
  sub r12, outEnd, out
  subs r12, #4
  blo .Ldone
  bl .Lextend
  adds r0, #4
  b .LcopyMatch

/* Adds the bytes that extend the length in r0 (15), up to and including the first
   byte below 255. Ends the unpacking when the block ends inside the extension or the
   length exceeds r12. */
.Lextend:
  cmp in, inEnd
  beq .Ldone
  ldrb byte, [in], #1
  add r0, byte
  cmp r0, r12
  bhi .Ldone
  cmp byte, #255
  beq .Lextend
  bx lr
  .size Lz4Unpack, . - Lz4Unpack
