/* Moves execution onto a fresh stack for the copy phase of a launch, which may
   overwrite the memory the caller's stack lives in. */
  .syntax unified
  .thumb

/* void RunOnStack(uint32_t stackTop, void (*continuation)(const uint8_t*), const uint8_t* argument)
   Never returns: the continuation ends in a system reset. */
  .section .text.RunOnStack,"ax",%progbits
  .global RunOnStack
  .type RunOnStack, %function
  .thumb_func
RunOnStack:
  mov sp, r0
  mov r0, r2
  bx r1
  .size RunOnStack, . - RunOnStack
