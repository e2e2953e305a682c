// The hooks between the stock external-flash driver and the OCTOSPI controller.
// With no flag set they leave the stock behaviour unchanged.
#include "FlashHooks.h"
#include "PayloadRam.h"
#include "Registers.h"
#include "StockFirmware.h"

extern "C" {
// Rewritten by every successful stock flash initialisation; never cleared otherwise, so
// a system reset keeps it. At power-on both hold whatever bits the RAM came up with.
PAYLOAD_NOINIT TFlashInfo FlashInfo;
PAYLOAD_NOINIT uint32_t FlashInfoCheck;
}

namespace {

const TFlashInfo kNotProbed{};

// FlashInfo's two words and a key, combined: random RAM matches it by chance only.
constexpr uint32_t kFlashInfoKey = 0x9F5A3CC3;
uint32_t CheckValue(const TFlashInfo& info) {
    uint32_t words[2];
    __builtin_memcpy(words, &info, sizeof words);
    return words[0] ^ words[1] ^ kFlashInfoKey;
}

constexpr uint32_t kTimeout = 100;
constexpr int kFailure = -1;

constexpr uint32_t OCTOSPI_DCR1_DEVSIZE_SHIFT = 16;
constexpr uint32_t OCTOSPI_DCR1_DEVSIZE_MASK = 0x1Fu << OCTOSPI_DCR1_DEVSIZE_SHIFT;

// Sends a single-line command without address; `dataBytes` of data follow on one line.
int SendCommand(void* handle, uint8_t instruction, uint32_t dataBytes) {
    OspiCommandRecord record{};
    record.Instruction = instruction;
    record.InstructionMode = flash::kInstructionOneLine;
    if (dataBytes != 0) {
        record.DataMode = flash::kDataOneLine;
        record.NbData = dataBytes;
    }
    return stock::OspiCommand(handle, &record, kTimeout);
}

int ReadRegister(void* handle, uint8_t instruction, uint8_t* value, uint32_t count) {
    if (SendCommand(handle, instruction, count) != 0) return kFailure;
    return stock::OspiReceive(handle, value, kTimeout) != 0 ? kFailure : 0;
}

void SetDeviceSize(uint8_t deviceSize) {
    // Tell the controller how large the memory-mapped chip is.
    Reg32(OCTOSPI1_DCR1) = (Reg32(OCTOSPI1_DCR1) & ~OCTOSPI_DCR1_DEVSIZE_MASK) |
                           (static_cast<uint32_t>(deviceSize) << OCTOSPI_DCR1_DEVSIZE_SHIFT);
}

// Identifies the chip and sets the controller's device size; a failing step leaves
// the flags clear.
void Identify(TFlashInfo& info) {
    void* handle = stock::OspiHandle();
    if (ReadRegister(handle, flash::kReadJedecId, info.JedecId, sizeof info.JedecId) != 0) return;

    const flash::ProbePlan plan = flash::PlanFromJedecId(info.JedecId);
    if (!plan.chipAnswered) return;
    info.TwoRegisterStatus = plan.twoRegisterStatus;
    info.Replace38With32 = plan.replace38With32;
    if (plan.setDeviceSize) SetDeviceSize(plan.deviceSize);

    switch (plan.addressMode) {
        case flash::AddressMode32::Keep:
            break;
        case flash::AddressMode32::UseWithExtraDummy:
            info.Use32BitAddress = 1;
            info.ExtraDummyCycles = 1;
            break;
        case flash::AddressMode32::TryEnterCommand:
            info.Use32BitAddress = SendCommand(handle, flash::kEnter4ByteAddressMode, 0) == 0;
            break;
    }
}

// Stored by whole words, so no byte of it waits in an ECC buffer that a reset drops.
void ProbeFlash() {
    TFlashInfo info{};
    Identify(info);
    FlashInfo = info;
    FlashInfoCheck = CheckValue(info);
}

}  // namespace

const TFlashInfo& ProbedFlashInfo() { return FlashInfoCheck == CheckValue(FlashInfo) ? FlashInfo : kNotProbed; }

extern "C" int FlashInitHook(uint32_t argument) {
    const int result = stock::FlashInit(argument);
    if (result == 0) ProbeFlash();
    return result;
}

extern "C" int FlashCommandHook(void* handle, OspiCommandRecord* record, uint32_t timeout) {
    flash::AdaptCommand(ProbedFlashInfo(), *record);
    return stock::OspiCommand(handle, record, timeout);
}

extern "C" int FlashStatusReadHook(void* handle, uint8_t* status) {
    if (!ProbedFlashInfo().TwoRegisterStatus) return stock::FlashStatusRead(handle, status);
    uint8_t status1;
    uint8_t status2;
    if (ReadRegister(handle, flash::kReadStatus1, &status1, 1) != 0) return kFailure;
    if (ReadRegister(handle, flash::kReadStatus2, &status2, 1) != 0) return kFailure;
    *status = flash::CombineStatusRegisters(status1, status2);
    return 0;
}

extern "C" int FlashStatusWriteHook(void* handle, uint32_t value) {
    if (!ProbedFlashInfo().TwoRegisterStatus) return stock::FlashStatusWrite(handle, value);
    // Status register 1 is written as 0; status register 2 carries the one stock bit.
    const uint8_t registers[2] = {0x00, flash::StatusRegister2FromValue(value)};
    if (SendCommand(handle, flash::kWriteStatus, sizeof registers) != 0) return kFailure;
    return stock::OspiTransmit(handle, registers, kTimeout) != 0 ? kFailure : 0;
}
