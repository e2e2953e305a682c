// The external-flash hooks: the probe behind FlashInitHook, the command rewrites of
// FlashCommandHook and the two-register status access, entered from their stock call sites.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "StockRun.h"

namespace quillmark::sim::test {
namespace {

using test::PrintTo;

using Step = SpiNorFlash::Step;

using stock::FlashCommandSites;
using stock::FlashInitSites;
using stock::FlashStatusReadSites;
using stock::FlashStatusWriteSite;

constexpr std::uint32_t InstructionOneLine = 1;
constexpr std::uint32_t Address24Bit = 0x2000;
constexpr std::uint32_t Address32Bit = 0x3000;
constexpr std::uint32_t DataOneLine = 0x01000000;
constexpr std::uint32_t Timeout = 100;
constexpr std::uint32_t DriverHandle = stock::OspiHandle;
// DEVSIZE 0x13 means 2 to the power of 0x14 bytes, 1 MB. The other fields are non-zero so that a
// probe that overwrote the whole register would be noticed.
constexpr std::uint32_t StockDcr1 = 0x01130200;  // DEVSIZE 0x13 with other fields set
constexpr std::uint32_t Failure = 0xFFFFFFFF;    // -1

struct FlashInfo {
    std::array<std::uint8_t, 3> jedecId;
    std::uint8_t spare, use32bitAddress, extraDummyCycles, twoRegisterStatus, replace38With32;
    bool operator==(const FlashInfo&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FlashInfo& info) {
    return out << Hex32(info.jedecId[0] << 16 | info.jedecId[1] << 8 | info.jedecId[2]) << " spare " << int(info.spare)
               << " flags " << int(info.use32bitAddress) << int(info.extraDummyCycles) << int(info.twoRegisterStatus)
               << int(info.replace38With32);
}

FlashInfo ReadFlashInfo(Device& device) {
    const std::vector<std::uint8_t> b = device.ReadBytes(PayloadSymbol("FlashInfo"), 8);
    return {{b[0], b[1], b[2]}, b[3], b[4], b[5], b[6], b[7]};
}

// FlashInfo as a probe of this power cycle leaves it: with the check value the probe
// stores beside it (its two words and a key, combined).
void WriteProbedFlashInfo(Device& device, const std::vector<std::uint8_t>& info) {
    constexpr std::uint32_t Key = 0x9F5A3CC3;
    device.WriteBytes(PayloadSymbol("FlashInfo"), info);
    device.Write32(PayloadSymbol("FlashInfoCheck"), WordAt(info, 0) ^ WordAt(info, 4) ^ Key);
}

void WriteFlags(Device& device, bool use32, bool extra_dummy, bool two_register, bool replace38) {
    WriteProbedFlashInfo(device, {0xEF, 0x40, 0x18, 0, use32, extra_dummy, two_register, replace38});
}

// Builds the record expected for a command without an address. The data fields are set only when
// data follows, so a command such as 0xB7 is expected with them at their defaults.
OspiCommand Command(std::uint32_t instruction, std::uint32_t data_bytes) {
    OspiCommand command;
    command.Instruction = instruction;
    command.InstructionMode = InstructionOneLine;
    if (data_bytes > 0) {
        command.DataMode = DataOneLine;
        command.NbData = data_bytes;
    }
    return command;
}

// --- Probe ---

struct ProbeCase {
    const char* name;
    std::array<std::uint8_t, 3> jedecId;
    bool failB7;
    FlashInfo expected;
    std::uint32_t expectedDcr1;
    bool sendsB7;
};

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, SetsTheFlagsAndDeviceSizeFromTheJedecId) {
    const ProbeCase& c = GetParam();
    for (const std::uint32_t site : FlashInitSites) {
        auto device = MakeDevice();
        device->ExternalFlashChip().SetJedecId(c.jedecId);
        if (c.failB7) device->ExternalFlashChip().FailCommand(0xB7);
        device->WriteBytes(PayloadSymbol("FlashInfo"), std::vector<std::uint8_t>(8, 0xAA));
        CallerState caller;
        caller.r = {0x0BADCAFE, 0x11, 0x22, 0x33};

        ASSERT_EQ(device->EnterCallSite(site, caller).stop, RunResult::Stop::Returned);

        EXPECT_EQ(device->Reg(UC_ARM_REG_R0), 0u) << "the stock result";
        const auto inits = device->Stock().CallsOf(stock::FlashInit);
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_EQ(inits[0].Argument(0), 0x0BADCAFEu);
        EXPECT_EQ(ReadFlashInfo(*device), c.expected) << Hex32(site);
        EXPECT_EQ(device->FlashController().Dcr1(), c.expectedDcr1);

        std::vector<std::pair<Step, OspiCommand>> expected_steps = {{Step::Command, Command(0x9F, 3)},
                                                                    {Step::Receive, Command(0x9F, 3)}};
        if (c.sendsB7) expected_steps.push_back({Step::Command, Command(0xB7, 0)});
        std::vector<std::pair<Step, OspiCommand>> steps;
        for (const SpiNorFlash::Operation& op : device->ExternalFlashChip().Operations()) {
            steps.emplace_back(op.step, op.command);
            EXPECT_EQ(op.handle, DriverHandle);
            EXPECT_EQ(op.timeout, Timeout);
        }
        EXPECT_EQ(steps, expected_steps);
    }
}

// Replaces bits 16 to 20 and keeps the rest: for 0x17, 0x01130200 first becomes 0x01000200 and
// then 0x01170200, a 16 MB device.
constexpr std::uint32_t WithDevSize(std::uint32_t devsize) { return (StockDcr1 & ~0x001F0000u) | devsize << 16; }

INSTANTIATE_TEST_SUITE_P(
    JedecIds, Probe,
    testing::Values(
        ProbeCase{
            "Winbond16MB", {0xEF, 0x40, 0x18}, false, {{0xEF, 0x40, 0x18}, 0, 0, 0, 1, 1}, WithDevSize(0x17), false},
        ProbeCase{
            "Winbond32MB", {0xEF, 0x40, 0x19}, false, {{0xEF, 0x40, 0x19}, 0, 1, 0, 1, 1}, WithDevSize(0x18), true},
        ProbeCase{"Winbond32MBRefusing4ByteMode",
                  {0xEF, 0x40, 0x19},
                  true,
                  {{0xEF, 0x40, 0x19}, 0, 0, 0, 1, 1},
                  WithDevSize(0x18),
                  true},
        ProbeCase{
            "Macronix64MB", {0xC2, 0x95, 0x3A}, false, {{0xC2, 0x95, 0x3A}, 0, 1, 1, 0, 0}, WithDevSize(0x19), false},
        ProbeCase{
            "Macronix32MB94", {0xC2, 0x94, 0x39}, false, {{0xC2, 0x94, 0x39}, 0, 1, 1, 0, 0}, WithDevSize(0x18), false},
        ProbeCase{"OtherMacronix32MB",
                  {0xC2, 0x25, 0x39},
                  false,
                  {{0xC2, 0x25, 0x39}, 0, 1, 0, 0, 0},
                  WithDevSize(0x18),
                  true},
        ProbeCase{
            "GigaDevice8MB", {0xC8, 0x40, 0x17}, false, {{0xC8, 0x40, 0x17}, 0, 0, 0, 1, 1}, WithDevSize(0x16), false},
        ProbeCase{
            "Macronix1MB", {0xC2, 0x25, 0x34}, false, {{0xC2, 0x25, 0x34}, 0, 0, 0, 0, 0}, WithDevSize(0x13), false},
        ProbeCase{"SizeCode13", {0x20, 0xBA, 0x13}, false, {{0x20, 0xBA, 0x13}, 0, 0, 0, 0, 0}, StockDcr1, false},
        ProbeCase{"SizeCode1B", {0x20, 0xBA, 0x1B}, false, {{0x20, 0xBA, 0x1B}, 0, 0, 0, 0, 0}, StockDcr1, false},
        ProbeCase{"NoChipFF", {0xFF, 0xFF, 0xFF}, false, {{0xFF, 0xFF, 0xFF}, 0, 0, 0, 0, 0}, StockDcr1, false},
        ProbeCase{"NoChip00", {0x00, 0x00, 0x19}, false, {{0x00, 0x00, 0x19}, 0, 0, 0, 0, 0}, StockDcr1, false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(ProbeFailures, AFailedStockInitialisationIsPassedBackAndNothingIsProbed) {
    auto device = MakeDevice();
    device->ExternalFlashChip().SetJedecId({0xEF, 0x40, 0x19});
    device->Stock().Result().flashInit = 1;
    device->WriteBytes(PayloadSymbol("FlashInfo"), std::vector<std::uint8_t>(8, 0xAA));

    device->EnterCallSite(FlashInitSites[0]);

    EXPECT_EQ(device->Reg(UC_ARM_REG_R0), 1u);
    EXPECT_TRUE(device->ExternalFlashChip().Operations().empty());
    EXPECT_EQ(device->ReadBytes(PayloadSymbol("FlashInfo"), 8), std::vector<std::uint8_t>(8, 0xAA));
    EXPECT_EQ(device->FlashController().Dcr1(), StockDcr1);
}

TEST(ProbeFailures, AFailedIdentificationLeavesEveryFlagClear) {
    for (const bool fail_receive : {false, true}) {
        auto device = MakeDevice();
        device->ExternalFlashChip().SetJedecId({0xEF, 0x40, 0x19});
        if (fail_receive)
            device->ExternalFlashChip().FailDataPhase(0x9F);
        else
            device->ExternalFlashChip().FailCommand(0x9F);
        device->WriteBytes(PayloadSymbol("FlashInfo"), std::vector<std::uint8_t>(8, 0xAA));

        device->EnterCallSite(FlashInitSites[0]);

        EXPECT_EQ(device->Reg(UC_ARM_REG_R0), 0u);
        const FlashInfo info = ReadFlashInfo(*device);
        EXPECT_EQ(std::vector<std::uint8_t>({info.spare, info.use32bitAddress, info.extraDummyCycles,
                                             info.twoRegisterStatus, info.replace38With32}),
                  std::vector<std::uint8_t>(5, 0));
        EXPECT_EQ(device->FlashController().Dcr1(), StockDcr1);
        EXPECT_EQ(device->ExternalFlashChip().Operations().size(), fail_receive ? 2u : 1u);
    }
}

// --- FlashCommandHook ---

constexpr std::uint32_t RecordAddress = 0x2001E000;
constexpr std::uint32_t StatusByte = 0x2001E100;

std::vector<std::uint8_t> Record(std::uint32_t instruction, std::uint32_t address_mode, std::uint32_t address_size,
                                 std::uint32_t dummy) {
    std::vector<std::uint8_t> record(OspiCommand::RecordSize, 0);
    const auto put = [&record](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0x08, instruction);
    put(0x0C, InstructionOneLine);
    put(0x18, 0x00123456);  // Address
    put(0x1C, address_mode);
    put(0x20, address_size);
    put(0x38, 0x03000000);  // data on four lines
    put(0x3C, 256);
    put(0x44, dummy);
    put(0x4C, 0x80000000);  // SIOO mode: a field the hook does not touch
    return record;
}

struct CommandCase {
    const char* name;
    std::array<bool, 4> flags;  // Use32BitAddress, ExtraDummyCycles, TwoRegisterStatus, Replace38With32
    std::vector<std::uint8_t> record, expected;
};

class FlashCommandHook : public testing::TestWithParam<CommandCase> {};

TEST_P(FlashCommandHook, RewritesTheRecordInPlaceAndSendsIt) {
    const CommandCase& c = GetParam();
    auto device = MakeDevice();
    WriteFlags(*device, c.flags[0], c.flags[1], c.flags[2], c.flags[3]);
    device->WriteBytes(RecordAddress, c.record);
    CallerState caller;
    caller.r = {DriverHandle, RecordAddress, 5000};

    ASSERT_EQ(device->EnterCallSite(FlashCommandSites[0], caller).stop, RunResult::Stop::Returned);

    EXPECT_EQ(device->ReadBytes(RecordAddress, OspiCommand::RecordSize), c.expected);
    const auto sends = device->Stock().CallsOf(stock::OspiCommand);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Argument(0), DriverHandle);
    EXPECT_EQ(sends[0].Argument(1), RecordAddress);
    EXPECT_EQ(sends[0].Argument(2), 5000u) << "the caller's time-out";
}

// The order is that of CommandCase's flags; a wrong position would switch on a different rewrite.
constexpr std::array<bool, 4> NoFlags{}, Use32{true, false, false, false}, ExtraDummy{false, true, false, false},
    Replace38{false, false, false, true}, AllFlags{true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Flags, FlashCommandHook,
    testing::Values(CommandCase{"NoFlagsFastRead", NoFlags, Record(0xEB, 0x300, Address24Bit, 4),
                                Record(0xEB, 0x300, Address24Bit, 4)},
                    CommandCase{"NoFlagsProgram38", NoFlags, Record(0x38, 0x300, Address24Bit, 0),
                                Record(0x38, 0x300, Address24Bit, 0)},
                    CommandCase{"Dummy6BFrom8", ExtraDummy, Record(0x6B, 0x100, Address24Bit, 8),
                                Record(0x6B, 0x100, Address24Bit, 10)},
                    CommandCase{"Dummy6BOther", ExtraDummy, Record(0x6B, 0x100, Address24Bit, 6),
                                Record(0x6B, 0x100, Address24Bit, 6)},
                    CommandCase{"DummyEBFrom4", ExtraDummy, Record(0xEB, 0x300, Address24Bit, 4),
                                Record(0xEB, 0x300, Address24Bit, 8)},
                    CommandCase{"DummyEBOther", ExtraDummy, Record(0xEB, 0x300, Address24Bit, 6),
                                Record(0xEB, 0x300, Address24Bit, 6)},
                    CommandCase{"DummyOnlyForFastReads", ExtraDummy, Record(0x0B, 0x100, Address24Bit, 8),
                                Record(0x0B, 0x100, Address24Bit, 8)},
                    CommandCase{"Program38To32", Replace38, Record(0x38, 0x300, Address24Bit, 0),
                                Record(0x32, 0x100, Address24Bit, 0)},
                    CommandCase{"Program02Kept", Replace38, Record(0x02, 0x100, Address24Bit, 0),
                                Record(0x02, 0x100, Address24Bit, 0)},
                    CommandCase{"Address24To32", Use32, Record(0x03, 0x100, Address24Bit, 0),
                                Record(0x03, 0x100, Address32Bit, 0)},
                    CommandCase{"NoAddressKept", Use32, Record(0x05, 0, 0, 0), Record(0x05, 0, 0, 0)},
                    CommandCase{"AllFlagsFastRead", AllFlags, Record(0xEB, 0x300, Address24Bit, 4),
                                Record(0xEB, 0x300, Address32Bit, 8)},
                    CommandCase{"AllFlagsProgram38", AllFlags, Record(0x38, 0x300, Address24Bit, 0),
                                Record(0x32, 0x100, Address32Bit, 0)}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

class FlashCommandSite : public testing::TestWithParam<std::uint32_t> {};

TEST_P(FlashCommandSite, ReachesTheHookAndPassesTheStockResultBack) {
    auto device = MakeDevice();
    WriteFlags(*device, true, false, false, false);
    device->WriteBytes(RecordAddress, Record(0x03, 0x100, Address24Bit, 0));
    device->ExternalFlashChip().FailCommand(0x03);
    CallerState caller;
    caller.r = {DriverHandle, RecordAddress, Timeout};

    const RunResult result = device->EnterCallSite(GetParam(), caller);

    EXPECT_EQ(result.stop, RunResult::Stop::Returned);
    EXPECT_EQ(device->Reg(UC_ARM_REG_R0), std::uint32_t(SpiNorFlash::Failed));
    ASSERT_EQ(device->ExternalFlashChip().Operations().size(), 1u);
    EXPECT_EQ(device->ExternalFlashChip().Operations()[0].command.AddressSize, Address32Bit);
}

INSTANTIATE_TEST_SUITE_P(AllTen, FlashCommandSite, testing::ValuesIn(FlashCommandSites));

// --- Status read and write ---

TEST(FlashStatusReadHook, OneRegisterChipsUseTheStockRoutine) {
    for (const std::uint32_t site : FlashStatusReadSites) {
        for (const int stock_result : {0, 1}) {
            auto device = MakeDevice();
            WriteFlags(*device, true, true, false, true);
            device->Stock().Result().statusRead = stock_result;
            device->Stock().Result().statusByte = 0x5C;
            CallerState caller;
            caller.r = {DriverHandle, StatusByte};

            device->EnterCallSite(site, caller);

            EXPECT_EQ(device->Reg(UC_ARM_REG_R0), std::uint32_t(stock_result));
            const auto reads = device->Stock().CallsOf(stock::FlashStatusRead);
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_EQ(reads[0].Argument(0), DriverHandle);
            EXPECT_EQ(reads[0].Argument(1), StatusByte);
            EXPECT_TRUE(device->ExternalFlashChip().Operations().empty());
        }
    }
}

struct StatusReadCase {
    const char* name;
    std::uint8_t sr1, sr2;
    int fail;  // 0: none, else the instruction whose send (1xx) or receive (2xx) fails
    std::uint32_t result;
    std::uint8_t status;
};

class FlashStatusReadTwoRegisters : public testing::TestWithParam<StatusReadCase> {};

TEST_P(FlashStatusReadTwoRegisters, CombinesStatusRegisters1And2) {
    const StatusReadCase& c = GetParam();
    for (const std::uint32_t site : FlashStatusReadSites) {
        auto device = MakeDevice();
        WriteFlags(*device, false, false, true, true);
        SpiNorFlash& chip = device->ExternalFlashChip();
        chip.SetStatusRegisters(c.sr1, c.sr2);
        if (c.fail >= 200)
            chip.FailDataPhase(static_cast<std::uint8_t>(c.fail - 200));
        else if (c.fail >= 100)
            chip.FailCommand(static_cast<std::uint8_t>(c.fail - 100));
        device->WriteBytes(StatusByte, std::vector<std::uint8_t>{0xA5});
        CallerState caller;
        caller.r = {DriverHandle, StatusByte};

        device->EnterCallSite(site, caller);

        EXPECT_EQ(device->Reg(UC_ARM_REG_R0), c.result);
        EXPECT_EQ(device->ReadBytes(StatusByte, 1)[0], c.status);
        EXPECT_TRUE(device->Stock().CallsOf(stock::FlashStatusRead).empty());
        if (c.fail == 0) {
            std::vector<std::pair<Step, OspiCommand>> steps;
            for (const auto& op : chip.Operations()) steps.emplace_back(op.step, op.command);
            const std::vector<std::pair<Step, OspiCommand>> expected = {{Step::Command, Command(0x05, 1)},
                                                                        {Step::Receive, Command(0x05, 1)},
                                                                        {Step::Command, Command(0x35, 1)},
                                                                        {Step::Receive, Command(0x35, 1)}};
            EXPECT_EQ(steps, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, FlashStatusReadTwoRegisters,
                         testing::Values(StatusReadCase{"BusyAndWriteEnabledQuad", 0x03, 0x02, 0, 0, 0x43},
                                         StatusReadCase{"OtherBitsDropped", 0xFC, 0xFD, 0, 0, 0x00},
                                         StatusReadCase{"AllBits", 0xFF, 0xFF, 0, 0, 0x43},
                                         StatusReadCase{"Status1SendFails", 0x03, 0x02, 100 + 0x05, Failure, 0xA5},
                                         StatusReadCase{"Status1ReceiveFails", 0x03, 0x02, 200 + 0x05, Failure, 0xA5},
                                         StatusReadCase{"Status2SendFails", 0x03, 0x02, 100 + 0x35, Failure, 0xA5},
                                         StatusReadCase{"Status2ReceiveFails", 0x03, 0x02, 200 + 0x35, Failure, 0xA5}),
                         [](const testing::TestParamInfo<StatusReadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FlashStatusWriteHook, OneRegisterChipsUseTheStockRoutine) {
    auto device = MakeDevice();
    WriteFlags(*device, true, true, false, true);
    device->Stock().Result().statusWrite = 3;
    CallerState caller;
    caller.r = {DriverHandle, 0x40};

    device->EnterCallSite(FlashStatusWriteSite, caller);

    EXPECT_EQ(device->Reg(UC_ARM_REG_R0), 3u);
    const auto writes = device->Stock().CallsOf(stock::FlashStatusWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Argument(1), 0x40u);
}

struct StatusWriteCase {
    const char* name;
    std::uint32_t value;
    // Coded as in StatusReadCase: 100 plus the instruction makes its send fail, 200 plus the
    // instruction its data phase.
    int fail;
    std::uint32_t result;
    // The bytes in the order sent: status register 1, then status register 2. Empty for the
    // failing cases, where it is not compared.
    std::vector<std::uint8_t> transmitted;
};

class FlashStatusWriteTwoRegisters : public testing::TestWithParam<StatusWriteCase> {};

TEST_P(FlashStatusWriteTwoRegisters, WritesBit6IntoStatusRegister2) {
    const StatusWriteCase& c = GetParam();
    auto device = MakeDevice();
    WriteFlags(*device, false, false, true, true);
    SpiNorFlash& chip = device->ExternalFlashChip();
    if (c.fail >= 200)
        chip.FailDataPhase(static_cast<std::uint8_t>(c.fail - 200));
    else if (c.fail >= 100)
        chip.FailCommand(static_cast<std::uint8_t>(c.fail - 100));
    CallerState caller;
    caller.r = {DriverHandle, c.value};

    device->EnterCallSite(FlashStatusWriteSite, caller);

    EXPECT_EQ(device->Reg(UC_ARM_REG_R0), c.result);
    EXPECT_TRUE(device->Stock().CallsOf(stock::FlashStatusWrite).empty());
    ASSERT_FALSE(chip.Operations().empty());
    EXPECT_EQ(chip.Operations()[0].command, Command(0x01, 2));
    if (c.fail == 0) {
        ASSERT_EQ(chip.Operations().size(), 2u);
        EXPECT_EQ(chip.Operations()[1].step, Step::Transmit);
        EXPECT_EQ(chip.Operations()[1].data, c.transmitted);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FlashStatusWriteTwoRegisters,
                         testing::Values(StatusWriteCase{"QuadBitSet", 0x40, 0, 0, {0x00, 0x02}},
                                         StatusWriteCase{"OtherBitsIgnored", 0xBF, 0, 0, {0x00, 0x00}},
                                         StatusWriteCase{"SendFails", 0x40, 100 + 0x01, Failure, {}},
                                         StatusWriteCase{"TransmitFails", 0x40, 200 + 0x01, Failure, {}}),
                         [](const testing::TestParamInfo<StatusWriteCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Power-on ---

// Commands the stock driver sends through the hooks, as during its own set-up: a quad
// fast read, a fast read, a quad program, a status read and a status write. Returns the
// commands that reached the chip, and how often the stock status routines were called.
struct DriverTraffic {
    std::vector<OspiCommand> commands;
    std::size_t stockStatusCalls;
    bool operator==(const DriverTraffic&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DriverTraffic& traffic) {
    for (const OspiCommand& c : traffic.commands)
        out << Hex32(c.Instruction) << "/" << Hex32(c.AddressMode) << "/" << Hex32(c.AddressSize) << "/"
            << c.DummyCycles << " ";
    return out << "stock status calls " << traffic.stockStatusCalls;
}

const std::vector<std::uint8_t> DriverRecords[] = {
    Record(0xEB, 0x300, Address24Bit, 4), Record(0x6B, 0x100, Address24Bit, 8), Record(0x38, 0x300, Address24Bit, 0)};

DriverTraffic SendDriverCommands(Device& device) {
    device.ExternalFlashChip().ClearOperations();
    device.Stock().ClearCalls();
    CallerState caller;
    for (const std::vector<std::uint8_t>& record : DriverRecords) {
        device.WriteBytes(RecordAddress, record);
        caller.r = {DriverHandle, RecordAddress, Timeout};
        device.EnterCallSite(FlashCommandSites[0], caller);
    }
    caller.r = {DriverHandle, StatusByte};
    device.EnterCallSite(FlashStatusReadSites[0], caller);
    caller.r = {DriverHandle, 0x40};
    device.EnterCallSite(FlashStatusWriteSite, caller);
    DriverTraffic traffic{
        {},
        device.Stock().CallsOf(stock::FlashStatusRead).size() + device.Stock().CallsOf(stock::FlashStatusWrite).size()};
    for (const SpiNorFlash::Operation& op : device.ExternalFlashChip().Operations())
        if (op.step == Step::Command) traffic.commands.push_back(op.command);
    return traffic;
}

OspiCommand Sent(std::uint32_t instruction, std::uint32_t address_mode, std::uint32_t address_size,
                 std::uint32_t dummy) {
    return OspiCommand::FromRecord(std::span<const std::uint8_t, OspiCommand::RecordSize>(
        Record(instruction, address_mode, address_size, dummy).data(), OspiCommand::RecordSize));
}

// At power-on the kept RAM holds random bits: no flag may act before this power cycle's
// probe, whatever they are. After the probe the flags act, and they keep acting across a
// warm reset until the next probe.
TEST(PowerOn, NoDriverCommandIsChangedBeforeTheProbeAndTheProbedFlagsActAfterItAndAfterAWarmReset) {
    const DriverTraffic unchanged{
        {Sent(0xEB, 0x300, Address24Bit, 4), Sent(0x6B, 0x100, Address24Bit, 8), Sent(0x38, 0x300, Address24Bit, 0)},
        2};
    struct Chip {
        std::array<std::uint8_t, 3> jedecId;
        DriverTraffic adapted;
    };
    const Chip chips[] = {
        // 32-bit addresses, program 0x38 as 0x32, two status registers.
        {{0xEF, 0x40, 0x19},
         {{Sent(0xEB, 0x300, Address32Bit, 4), Sent(0x6B, 0x100, Address32Bit, 8), Sent(0x32, 0x100, Address32Bit, 0),
           Command(0x05, 1), Command(0x35, 1), Command(0x01, 2)},
          0}},
        // 32-bit addresses and more dummy cycles.
        {{0xC2, 0x95, 0x3A},
         {{Sent(0xEB, 0x300, Address32Bit, 8), Sent(0x6B, 0x100, Address32Bit, 10), Sent(0x38, 0x300, Address32Bit, 0)},
          2}}};
    for (std::uint64_t seed = 1; seed <= 32; ++seed) {
        SCOPED_TRACE(testing::Message() << "power-on seed " << seed);
        const Chip& chip = chips[seed % 2];
        auto device = MakeDevice({.stockRunning = false});
        device->ExternalFlashChip().SetJedecId(chip.jedecId);

        ASSERT_EQ(device->PowerOnAndRun(seed).stop, RunResult::Stop::StockStart);
        ASSERT_EQ(device->EnterCallSite(stock::DataInitSite).stop, RunResult::Stop::Returned);
        device->SetUpRunningStockFirmware();
        EXPECT_EQ(SendDriverCommands(*device), unchanged) << "before the probe";

        CallerState caller;
        caller.r[0] = DriverHandle;
        ASSERT_EQ(device->EnterCallSite(FlashInitSites[0], caller).stop, RunResult::Stop::Returned);
        EXPECT_EQ(SendDriverCommands(*device), chip.adapted) << "after the probe";

        ASSERT_EQ(device->ResetAndRun().stop, RunResult::Stop::StockStart);
        ASSERT_EQ(device->EnterCallSite(stock::DataInitSite).stop, RunResult::Stop::Returned);
        device->SetUpRunningStockFirmware();
        EXPECT_EQ(SendDriverCommands(*device), chip.adapted) << "after a warm reset, before the next probe";
    }
}

}  // namespace
}  // namespace quillmark::sim::test
