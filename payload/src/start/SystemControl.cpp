#include "SystemControl.h"

#include "BootMailbox.h"
#include "Registers.h"

namespace {

constexpr uint32_t kLevel1DataCache = 0;

// Applies a set/way maintenance operation (DCCSW or DCCISW) to every line of the
// level-1 data cache, sets from the highest down and ways within each set likewise.
void ForEachDataCacheLine(uint32_t operationRegister) {
  const uint32_t geometry = Reg32(SCB_CCSIDR);
  const uint32_t highestSet = (geometry >> 13) & 0x7FFF;
  const uint32_t highestWay = (geometry >> 3) & 0x3FF;
  for (uint32_t set = highestSet + 1; set-- != 0;) {
    for (uint32_t way = highestWay + 1; way-- != 0;) {
      Reg32(operationRegister) = ((set << 5) & 0x3FE0) | (way << 30);
    }
  }
}

void SelectLevel1DataCache() {
  Reg32(SCB_CSSELR) = kLevel1DataCache;
  DataSyncBarrier();
}

}  // namespace

void Quiesce() {
  DisableInterrupts();

  // Stop the display controller and drive PE3 low.
  Reg32(LTDC_GCR) = Reg32(LTDC_GCR) & ~LTDC_GCR_LTDCEN;
  Reg32(GPIOE_BSRR) = GPIOE_BSRR_BR3;
  DataSyncBarrier();
  InstructionSyncBarrier();

  // Instruction cache off and invalidated.
  Reg32(SCB_CCR) = Reg32(SCB_CCR) & ~SCB_CCR_IC;
  Reg32(SCB_ICIALLU) = 0;

  // Write every dirty data cache line back to memory.
  DataSyncBarrier();
  InstructionSyncBarrier();
  SelectLevel1DataCache();
  ForEachDataCacheLine(SCB_DCCSW);

  // Data cache off, then clean and invalidate what it still holds.
  DataSyncBarrier();
  InstructionSyncBarrier();
  SelectLevel1DataCache();
  Reg32(SCB_CCR) = Reg32(SCB_CCR) & ~SCB_CCR_DC;
  DataSyncBarrier();
  ForEachDataCacheLine(SCB_DCCISW);
  DataSyncBarrier();
  InstructionSyncBarrier();
}

namespace {

// Each SRAM keeps a write narrower than its ECC word (64 bits in AXI SRAM, 32 in the
// others) in a one-word buffer that a reset drops. A byte store into the doubleword at
// `address` moves any other waiting word of that SRAM into memory; rewriting the
// doubleword whole then completes its own. Values are written back as read.
void FlushEccBuffer(uint32_t address) {
  auto* const bytes = reinterpret_cast<volatile uint8_t*>(address);
  auto* const words = reinterpret_cast<volatile uint32_t*>(address);
  bytes[0] = bytes[0];
  const uint32_t low = words[0];
  const uint32_t high = words[1];
  words[0] = low;
  words[1] = high;
}

}  // namespace

void SystemReset() {
  // The caches are off by now (Quiesce), so these stores reach the SRAMs: flush the
  // ECC buffer of each SRAM a launch may have written, through the boot mailbox and the
  // top doubleword of ITCM, AXI SRAM (above the launch stack) and AHB SRAM.
  static constexpr uint32_t kFlushedDoublewords[] = {0x0000FFF8, BOOT_MAILBOX_MAGIC_ADDR, 0x240FFFF8, 0x3001FFF8};
  for (const uint32_t address : kFlushedDoublewords) FlushEccBuffer(address);
  // Request the reset, keeping the priority grouping.
  DataSyncBarrier();
  Reg32(SCB_AIRCR) = (Reg32(SCB_AIRCR) & SCB_AIRCR_PRIGROUP_MASK) | SCB_AIRCR_VECTKEY | SCB_AIRCR_SYSRESETREQ;
  DataSyncBarrier();
  for (;;) {
    // The reset takes effect within a few cycles.
  }
}

void CleanInvalidateDataCache() {
  SelectLevel1DataCache();
  ForEachDataCacheLine(SCB_DCCISW);
  DataSyncBarrier();
  InstructionSyncBarrier();
}
