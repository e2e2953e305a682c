#pragma once
// How the stock external-flash driver's commands are adapted to the chip fitted:
// the decisions taken from its JEDEC identification and the rewriting of command
// records. Pure logic, no hardware access.
#include <stddef.h>
#include <stdint.h>

// Identification and adaptation flags, written by the probe after each successful
// stock flash initialisation. Word-aligned, so that it is cleared by whole words.
struct alignas(4) TFlashInfo {
    uint8_t JedecId[3];  // manufacturer, then the two device bytes
    uint8_t Spare;
    uint8_t Use32BitAddress;
    uint8_t ExtraDummyCycles;
    uint8_t TwoRegisterStatus;
    uint8_t Replace38With32;
};
static_assert(sizeof(TFlashInfo) == 8);

// The regular-command record the stock OCTOSPI driver exchanges (0x50 bytes).
struct OspiCommandRecord {
    uint32_t OperationType;
    uint32_t FlashId;
    uint32_t Instruction;
    uint32_t InstructionMode;
    uint32_t InstructionSize;
    uint32_t InstructionDtrMode;
    uint32_t Address;
    uint32_t AddressMode;
    uint32_t AddressSize;
    uint32_t AddressDtrMode;
    uint32_t AlternateBytes;
    uint32_t AlternateBytesMode;
    uint32_t AlternateBytesSize;
    uint32_t AlternateBytesDtrMode;
    uint32_t DataMode;
    uint32_t NbData;
    uint32_t DataDtrMode;
    uint32_t DummyCycles;
    uint32_t DQSMode;
    uint32_t SIOOMode;
};
static_assert(sizeof(OspiCommandRecord) == 0x50);
static_assert(offsetof(OspiCommandRecord, Instruction) == 0x08);
static_assert(offsetof(OspiCommandRecord, AddressMode) == 0x1C);
static_assert(offsetof(OspiCommandRecord, DataMode) == 0x38);
static_assert(offsetof(OspiCommandRecord, DummyCycles) == 0x44);

namespace flash {

constexpr uint32_t kInstructionOneLine = 1;
constexpr uint32_t kAddressOneLine = 0x100;
constexpr uint32_t kAddress24Bit = 0x2000;
constexpr uint32_t kAddress32Bit = 0x3000;
constexpr uint32_t kDataOneLine = 0x01000000;

constexpr uint8_t kReadJedecId = 0x9F;
constexpr uint8_t kReadStatus1 = 0x05;
constexpr uint8_t kReadStatus2 = 0x35;
constexpr uint8_t kWriteStatus = 0x01;
constexpr uint8_t kEnter4ByteAddressMode = 0xB7;

// What the probe does once the identification is known.
enum class AddressMode32 : uint8_t {
    Keep,               // 24-bit addressing stays
    UseWithExtraDummy,  // 32-bit addressing and more dummy cycles, without asking the chip
    TryEnterCommand,    // 32-bit addressing if the chip accepts command 0xB7
};

// Bit fields, so that a plan fits in one register.
struct ProbePlan {
    bool chipAnswered : 1;
    bool twoRegisterStatus : 1;
    bool replace38With32 : 1;
    bool setDeviceSize : 1;
    uint8_t deviceSize : 5;  // DEVSIZE: the chip holds 2^(deviceSize + 1) bytes
    AddressMode32 addressMode : 2;
};

ProbePlan PlanFromJedecId(const uint8_t jedecId[3]);

// Rewrites a stock driver command in place according to the flags.
void AdaptCommand(const TFlashInfo& info, OspiCommandRecord& record);

// Status byte the stock driver expects, from status registers 1 and 2 of a
// two-register chip, and the status register 2 value that carries a stock status value.
uint8_t CombineStatusRegisters(uint8_t status1, uint8_t status2);
uint8_t StatusRegister2FromValue(uint32_t value);

}  // namespace flash
