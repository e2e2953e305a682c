/*
 * Builds one button word from the GPIOA, GPIOC and GPIOD inputs.
 */
#include "Buttons.h"
#include "Registers.h"

uint32_t ReadButtons() { return ButtonWordFromPorts(Reg32(GPIOA_IDR), Reg32(GPIOC_IDR), Reg32(GPIOD_IDR)); }
