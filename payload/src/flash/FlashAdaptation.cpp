#include "FlashAdaptation.h"

#include "DeviceMemoryMap.h"

namespace flash {
namespace {

constexpr uint8_t kManufacturerWinbond = 0xEF;
constexpr uint8_t kManufacturerGigaDevice = 0xC8;
constexpr uint8_t kManufacturerMacronix = 0xC2;

constexpr uint8_t kFastReadQuadOutput = 0x6B;
constexpr uint8_t kFastReadQuadIo = 0xEB;
constexpr uint8_t kQuadPageProgram38 = 0x38;
constexpr uint8_t kQuadPageProgram32 = 0x32;

// Capacity codes (the chip holds 2^c bytes) the controller is set up for.
constexpr uint8_t kSmallestCapacity = quillmark::contract::kSmallestFlashCapacityCode;
constexpr uint8_t kLargestCapacity = quillmark::contract::kLargestFlashCapacityCode;
constexpr uint8_t kCapacity32MB = 0x19;

}  // namespace

ProbePlan PlanFromJedecId(const uint8_t jedecId[3]) {
    ProbePlan plan{};
    const uint8_t manufacturer = jedecId[0];
    if (manufacturer == 0xFF || manufacturer == 0x00) return plan;
    plan.chipAnswered = true;

    if (manufacturer == kManufacturerWinbond || manufacturer == kManufacturerGigaDevice) {
        plan.twoRegisterStatus = true;
        plan.replace38With32 = true;
    }

    const uint8_t capacity = jedecId[2] & 0x1F;
    if (capacity >= kSmallestCapacity && capacity <= kLargestCapacity) {
        plan.setDeviceSize = true;
        plan.deviceSize = static_cast<uint8_t>(capacity - 1);
    }

    if (capacity == kCapacity32MB || capacity == kLargestCapacity) {
        const bool macronixWithFastReadDummies =
            manufacturer == kManufacturerMacronix && (jedecId[1] == 0x95 || jedecId[1] == 0x94);
        plan.addressMode =
            macronixWithFastReadDummies ? AddressMode32::UseWithExtraDummy : AddressMode32::TryEnterCommand;
    }
    return plan;
}

void AdaptCommand(const TFlashInfo& info, OspiCommandRecord& record) {
    if (info.ExtraDummyCycles) {
        if (record.Instruction == kFastReadQuadOutput && record.DummyCycles == 8) {
            record.DummyCycles = 10;
        } else if (record.Instruction == kFastReadQuadIo && record.DummyCycles == 4) {
            record.DummyCycles = 8;
        }
    }
    if (info.Replace38With32 && record.Instruction == kQuadPageProgram38) {
        record.Instruction = kQuadPageProgram32;
        record.AddressMode = kAddressOneLine;
    }
    if (info.Use32BitAddress && record.AddressSize == kAddress24Bit) {
        record.AddressSize = kAddress32Bit;
    }
}

uint8_t CombineStatusRegisters(uint8_t status1, uint8_t status2) {
    return static_cast<uint8_t>((status1 & 0x03) | ((status2 << 5) & 0x40));
}

// The reverse move, 0x40 >> 5 = 0x02; the other bits are dropped.
uint8_t StatusRegister2FromValue(uint32_t value) { return static_cast<uint8_t>((value >> 5) & 0x02); }

}  // namespace flash
