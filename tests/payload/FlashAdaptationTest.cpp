// The flash adaptation's decisions: what the probe makes of a JEDEC identification,
// how command records are rewritten, and the two-register status mapping.
#include "FlashAdaptation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using flash::AddressMode32;

TEST(FlashProbePlan, DecisionsFromJedecId) {
    struct Case {
        std::uint8_t id[3];
        bool answered, twoRegister, replace38, setSize;
        std::uint8_t deviceSize;
        AddressMode32 addressMode;
    };
    const Case cases[] = {
        // Winbond 16 MB: split status registers, 0x38 replaced, DEVSIZE 0x17.
        {{0xEF, 0x40, 0x18}, true, true, true, true, 0x17, AddressMode32::Keep},
        // Winbond 32 MB: as above, and 0xB7 is tried.
        {{0xEF, 0x40, 0x19}, true, true, true, true, 0x18, AddressMode32::TryEnterCommand},
        // GigaDevice 8 MB.
        {{0xC8, 0x40, 0x17}, true, true, true, true, 0x16, AddressMode32::Keep},
        // Macronix 64 MB with 0x95 / 0x94: 32-bit and extra dummies without asking.
        {{0xC2, 0x95, 0x3A}, true, false, false, true, 0x19, AddressMode32::UseWithExtraDummy},
        {{0xC2, 0x94, 0x19}, true, false, false, true, 0x18, AddressMode32::UseWithExtraDummy},
        // Macronix with another device byte: 0xB7 only at 32 MB and up.
        {{0xC2, 0x20, 0x19}, true, false, false, true, 0x18, AddressMode32::TryEnterCommand},
        {{0xC2, 0x25, 0x38}, true, false, false, true, 0x17, AddressMode32::Keep},
        // Capacities outside 1 MB-64 MB leave DCR1 alone.
        {{0x20, 0xBA, 0x13}, true, false, false, false, 0, AddressMode32::Keep},
        {{0x20, 0xBA, 0x1B}, true, false, false, false, 0, AddressMode32::Keep},
        {{0x20, 0xBA, 0x14}, true, false, false, true, 0x13, AddressMode32::Keep},
        // No chip answered.
        {{0xFF, 0xFF, 0xFF}, false, false, false, false, 0, AddressMode32::Keep},
        {{0x00, 0x40, 0x19}, false, false, false, false, 0, AddressMode32::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.id[0]) << " " << int(c.id[1]) << " " << int(c.id[2]));
        const flash::ProbePlan plan = flash::PlanFromJedecId(c.id);
        EXPECT_EQ(plan.chipAnswered, c.answered);
        EXPECT_EQ(plan.twoRegisterStatus, c.twoRegister);
        EXPECT_EQ(plan.replace38With32, c.replace38);
        EXPECT_EQ(plan.setDeviceSize, c.setSize);
        if (c.setSize) {
            EXPECT_EQ(plan.deviceSize, c.deviceSize);
        }
        EXPECT_EQ(plan.addressMode, c.addressMode);
    }
}

OspiCommandRecord Command(std::uint32_t instruction, std::uint32_t addressMode, std::uint32_t addressSize,
                          std::uint32_t dummyCycles) {
    OspiCommandRecord record{};
    record.Instruction = instruction;
    record.InstructionMode = 1;
    record.AddressMode = addressMode;
    record.AddressSize = addressSize;
    record.DataMode = 0x03000000;
    record.DummyCycles = dummyCycles;
    return record;
}

TFlashInfo Flags(bool use32, bool dummies, bool replace38) {
    TFlashInfo info{};
    info.Use32BitAddress = use32;
    info.ExtraDummyCycles = dummies;
    info.Replace38With32 = replace38;
    return info;
}

TEST(FlashCommandAdaptation, RewritesOnlyWhatTheFlagsAskFor) {
    struct Case {
        const char* what;
        TFlashInfo flags;
        OspiCommandRecord in;
        OspiCommandRecord expected;
    };
    const Case cases[] = {
        {"no flags: unchanged", Flags(false, false, false), Command(0x6B, 0x100, 0x2000, 8),
         Command(0x6B, 0x100, 0x2000, 8)},
        {"0x6B with 8 dummies gets 10", Flags(false, true, false), Command(0x6B, 0x100, 0x2000, 8),
         Command(0x6B, 0x100, 0x2000, 10)},
        {"0xEB with 4 dummies gets 8", Flags(false, true, false), Command(0xEB, 0x300, 0x2000, 4),
         Command(0xEB, 0x300, 0x2000, 8)},
        {"0x6B with 6 dummies stays", Flags(false, true, false), Command(0x6B, 0x100, 0x2000, 6),
         Command(0x6B, 0x100, 0x2000, 6)},
        {"0xEB with 8 dummies stays", Flags(false, true, false), Command(0xEB, 0x300, 0x2000, 8),
         Command(0xEB, 0x300, 0x2000, 8)},
        {"0x38 becomes 0x32 on one address line", Flags(false, false, true), Command(0x38, 0x300, 0x2000, 0),
         Command(0x32, 0x100, 0x2000, 0)},
        {"0x38 stays without the flag", Flags(true, true, false), Command(0x38, 0x300, 0x2000, 0),
         Command(0x38, 0x300, 0x3000, 0)},
        {"24-bit address becomes 32-bit", Flags(true, false, false), Command(0x02, 0x100, 0x2000, 0),
         Command(0x02, 0x100, 0x3000, 0)},
        {"other address sizes stay", Flags(true, false, false), Command(0x9F, 0, 0, 0), Command(0x9F, 0, 0, 0)},
        {"all three at once", Flags(true, true, true), Command(0x38, 0x300, 0x2000, 0),
         Command(0x32, 0x100, 0x3000, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OspiCommandRecord record = c.in;
        flash::AdaptCommand(c.flags, record);
        EXPECT_EQ(std::memcmp(&record, &c.expected, sizeof record), 0)
            << "instruction " << record.Instruction << " address mode " << record.AddressMode << " size "
            << record.AddressSize << " dummies " << record.DummyCycles;
    }
}

TEST(FlashStatusMapping, TwoRegisterChipsCarryBitsZeroOneAndSix) {
    EXPECT_EQ(flash::CombineStatusRegisters(0x03, 0x02), 0x43);
    EXPECT_EQ(flash::CombineStatusRegisters(0xFF, 0xFF), 0x43);
    EXPECT_EQ(flash::CombineStatusRegisters(0xFC, 0xFD), 0x00);
    EXPECT_EQ(flash::CombineStatusRegisters(0x01, 0x00), 0x01);

    EXPECT_EQ(flash::StatusRegister2FromValue(0x40), 0x02);
    EXPECT_EQ(flash::StatusRegister2FromValue(0xFF), 0x02);
    EXPECT_EQ(flash::StatusRegister2FromValue(0xBF), 0x00);
}

}  // namespace
