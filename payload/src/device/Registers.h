#pragma once
// Peripheral registers the payload drives, under their published STM32H7 and
// Armv7-M names, and the core instructions it needs around them.
#include <stdint.h>

inline volatile uint32_t& Reg32(uint32_t address) { return *reinterpret_cast<volatile uint32_t*>(address); }

// System control block (Armv7-M)
constexpr uint32_t SCB_VTOR = 0xE000ED08;
constexpr uint32_t SCB_AIRCR = 0xE000ED0C;
constexpr uint32_t SCB_AIRCR_PRIGROUP_MASK = 0x00000700;
constexpr uint32_t SCB_AIRCR_VECTKEY = 0x05FA0000;
constexpr uint32_t SCB_AIRCR_SYSRESETREQ = 1u << 2;
constexpr uint32_t SCB_CCR = 0xE000ED14;
constexpr uint32_t SCB_CCR_DC = 1u << 16;
constexpr uint32_t SCB_CCR_IC = 1u << 17;
constexpr uint32_t SCB_CCSIDR = 0xE000ED80;
constexpr uint32_t SCB_CSSELR = 0xE000ED84;
constexpr uint32_t SCB_ICIALLU = 0xE000EF50;
constexpr uint32_t SCB_DCCSW = 0xE000EF6C;
constexpr uint32_t SCB_DCCISW = 0xE000EF74;

// Nested vectored interrupt controller: three words cover interrupts 0-95.
constexpr uint32_t NVIC_ISER0 = 0xE000E100;
constexpr uint32_t NVIC_ICER0 = 0xE000E180;
constexpr int kNvicWords = 3;

// GPIO input and output
constexpr uint32_t GPIOA_IDR = 0x58020010;
constexpr uint32_t GPIOC_IDR = 0x58020810;
constexpr uint32_t GPIOD_IDR = 0x58020C10;
constexpr uint32_t GPIOE_IDR = 0x58021010;
constexpr uint32_t GPIOE_ODR = 0x58021014;
constexpr uint32_t GPIOE_BSRR = 0x58021018;
constexpr uint32_t GPIO_PIN3 = 1u << 3;
constexpr uint32_t GPIO_PIN7 = 1u << 7;
constexpr uint32_t GPIOE_BSRR_BS3 = 1u << 3;   // drive PE3 high
constexpr uint32_t GPIOE_BSRR_BR3 = 1u << 19;  // drive PE3 low

// LCD-TFT display controller, global registers
constexpr uint32_t LTDC_BPCR = 0x5000100C;
constexpr uint32_t LTDC_GCR = 0x50001018;
constexpr uint32_t LTDC_GCR_LTDCEN = 1u << 0;
constexpr uint32_t LTDC_SRCR = 0x50001024;
constexpr uint32_t LTDC_SRCR_VBR = 1u << 1;
constexpr uint32_t LTDC_CDSR = 0x50001048;
constexpr uint32_t LTDC_CDSR_VSYNCS = 1u << 2;

// LTDC per-layer registers: offsets from a layer's base
constexpr uint32_t LTDC_LAYER1 = 0x50001084;
constexpr uint32_t LTDC_LAYER2 = 0x50001104;
constexpr uint32_t LTDC_LxCR = 0x00;
constexpr uint32_t LTDC_LxCR_LEN = 1u << 0;
constexpr uint32_t LTDC_LxCR_CLUTEN = 1u << 4;
constexpr uint32_t LTDC_LxWHPCR = 0x04;
constexpr uint32_t LTDC_LxWVPCR = 0x08;
constexpr uint32_t LTDC_LxPFCR = 0x10;
constexpr uint32_t LTDC_LxCFBAR = 0x28;
constexpr uint32_t LTDC_LxCFBLR = 0x2C;
constexpr uint32_t LTDC_LxCFBLNR = 0x30;
constexpr uint32_t LTDC_LxCLUTWR = 0x40;
constexpr uint32_t LTDC_L1CFBAR = LTDC_LAYER1 + LTDC_LxCFBAR;

// External flash controller
constexpr uint32_t OCTOSPI1_DCR1 = 0x52005008;

// Real-time clock
constexpr uint32_t RTC_TR = 0x58004000;
constexpr uint32_t RTC_DR = 0x58004004;

// ADC2, which measures the battery
constexpr uint32_t ADC2_CR = 0x40022108;
constexpr uint32_t ADC2_CR_ADSTART = 1u << 2;
constexpr uint32_t ADC2_DR = 0x40022140;

inline void DataSyncBarrier() { asm volatile("dsb" ::: "memory"); }
inline void InstructionSyncBarrier() { asm volatile("isb" ::: "memory"); }
inline void DisableInterrupts() { asm volatile("cpsid i" ::: "memory"); }
