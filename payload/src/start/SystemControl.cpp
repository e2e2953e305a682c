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

// Each RAM block keeps a store narrower than its ECC word (64 bits in ITCM and AXI SRAM,
// 32 in the others; DTCM is two blocks, its even and its odd words) in a one-word buffer
// that a reset drops. Only a partial store to another word of the same block moves the
// waiting word into the RAM, or an aligned read of the waiting word followed by a whole
// store to it. So a byte store into each word of the doubleword at `address` moves out
// whatever else waits in its blocks, and reading and writing the doubleword back whole
// moves out those bytes too. Every value is written back as read. In assembly, because
// the width of each access is the point: LDRD and STRD are single 64-bit accesses.
void FlushEccBuffers(uint32_t address) {
    uint32_t low;
    uint32_t high;
    asm volatile(
        "ldrb %0, [%2]\n\tstrb %0, [%2]\n\tldrb %0, [%2, #4]\n\tstrb %0, [%2, #4]\n\t"
        "ldrd %0, %1, [%2]\n\tstrd %0, %1, [%2]"
        : "=&r"(low), "=&r"(high)
        : "r"(address)
        : "memory");
}

}  // namespace

void SystemReset() {
    // The caches are off by now (Quiesce), so these stores reach the RAMs: flush the ECC
    // buffers of every RAM block a launch may have written, through the top doubleword of
    // ITCM, the boot mailbox (D0TCM and D1TCM), the top doublewords of AXI SRAM1, SRAM2 and
    // SRAM3 (above the launch stack) and of AHB SRAM1 and SRAM2.
    static constexpr uint32_t kFlushedDoublewords[] = {
        0x0000FFF8, BOOT_MAILBOX_MAGIC_ADDR, 0x2403FFF8, 0x2409FFF8, 0x240FFFF8, 0x3000FFF8, 0x3001FFF8};
    for (const uint32_t address : kFlushedDoublewords) FlushEccBuffers(address);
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
