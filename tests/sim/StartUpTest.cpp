// Every reset enters the payload's start routine; each start of the stock firmware passes
// DataInitHook; PassThroughHook leaves the caller's registers and stack alone.
#include <gtest/gtest.h>

#include <random>

#include "SimTestSupport.h"

namespace quillmark::sim::test {
namespace {

using stock::DataInitSite;

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    // A fixed seed gives the same bytes in every run, so a failure repeats.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(StartRoutine, WithoutMagicContinuesIntoStockResetHandlerWithStackAndRamUntouched) {
    auto device = MakeDevice({.stockRunning = false});
    std::vector<std::uint8_t> dtcm = RandomBytes(Dtcm.size, 7);
    dtcm[MailboxMagicAddress - Dtcm.base] ^= 0x42;  // whatever was there, not the magic
    device->WriteBytes(Dtcm.base, dtcm);
    ASSERT_NE(device->Read32(MailboxMagicAddress), MailboxMagic);

    const RunResult result = device->ResetAndRun();

    EXPECT_EQ(result.stop, RunResult::Stop::StockStart);
    const auto starts = device->Stock().CallsOf(stock::ResetHandler);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sp, WordAt(StockImage(), 0)) << "the stock firmware gets the initial stack pointer";
    EXPECT_EQ(device->ReadBytes(Dtcm.base, Dtcm.size), dtcm) << "nothing in DTCM is written";
    EXPECT_EQ(device->SystemControlSpace().Vtor(), 0u);
}

TEST(StartRoutine, WithMagicStartsTheMailboxTargetAndConsumesTheMagic) {
    auto device = MakeDevice();
    const TinyProgram program = PlaceTinyProgram(*device, 0x24000000, 0x24080000);
    device->Write32(MailboxMagicAddress, MailboxMagic);
    device->Write32(MailboxTargetAddress, program.table);
    // Stopping before the program's first instruction shows the stack pointer and vector table
    // just as the start routine hands them over.
    device->AddStopAddress(program.entry);

    const RunResult result = device->ResetAndRun();

    EXPECT_EQ(result.stop, RunResult::Stop::StopAddress);
    EXPECT_EQ(result.pc, program.entry);
    EXPECT_EQ(device->Reg(UC_ARM_REG_SP), program.stack);
    EXPECT_EQ(device->SystemControlSpace().Vtor(), program.table);
    // The cleared magic is what lets the next reset start the stock firmware; the address word has
    // no effect without it.
    EXPECT_EQ(device->Read32(MailboxMagicAddress), 0u);
    EXPECT_EQ(device->Read32(MailboxTargetAddress), program.table) << "the address word stays";
    EXPECT_TRUE(device->Stock().CallsOf(stock::ResetHandler).empty());
}

TEST(StartRoutine, ResetAfterALaunchStartsTheStockFirmwareAgain) {
    auto device = MakeDevice();
    const TinyProgram program = PlaceTinyProgram(*device, 0x24000000, 0x24080000);
    device->Write32(MailboxMagicAddress, MailboxMagic);
    device->Write32(MailboxTargetAddress, program.table);
    // done lies behind the store of the marker, so reaching it means the program has run. The
    // second reset comes without a new magic and must end in the stock firmware.
    device->AddStopAddress(program.done);
    ASSERT_EQ(device->ResetAndRun().stop, RunResult::Stop::StopAddress);
    EXPECT_EQ(device->Read32(TinyProgram::MarkerAddress), TinyProgram::Marker) << "the started program ran";

    EXPECT_EQ(device->ResetAndRun().stop, RunResult::Stop::StockStart);
}

TEST(DataInitHook, ClearsExactlyItsBlockAndContinuesIntoTheStockRoutineBehindTheSite) {
    auto device = MakeDevice();
    const std::uint32_t before = PayloadZeroRam.base - 16, after_end = PayloadKeptRam.End() + 8;
    device->WriteBytes(before, std::vector<std::uint8_t>(after_end - before, 0xA5));
    CallerState caller;
    for (int i = 0; i < 13; ++i) caller.r[i] = 0x1000 + i;

    const RunResult result = device->EnterCallSite(DataInitSite, caller);

    EXPECT_EQ(result.stop, RunResult::Stop::Returned);
    EXPECT_EQ(result.pc, DataInitSite + 4);
    EXPECT_EQ(device->ReadBytes(before, 16), std::vector<std::uint8_t>(16, 0xA5));
    EXPECT_EQ(device->ReadBytes(PayloadZeroRam.base, PayloadZeroRam.size),
              std::vector<std::uint8_t>(PayloadZeroRam.size, 0));
    EXPECT_EQ(device->ReadBytes(PayloadZeroRam.End(), after_end - PayloadZeroRam.End()),
              std::vector<std::uint8_t>(after_end - PayloadZeroRam.End(), 0xA5))
        << "the not-cleared block and what follows keep their bytes";

    const auto calls = device->Stock().CallsOf(stock::DataInit);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].lr, (DataInitSite + 4) | 1) << "the stock caller's return address";
    EXPECT_EQ(calls[0].sp, caller.sp) << "the stack is balanced when the stock routine is entered";
    for (int i = 4; i <= 11; ++i) EXPECT_EQ(calls[0].r[i], caller.r[i]) << "r" << i;
}

class PassThroughHook : public testing::TestWithParam<std::uint32_t> {};

TEST_P(PassThroughHook, HandsTheCallersRegistersAndStackToTheStockRoutine) {
    const std::uint32_t site = GetParam();
    auto device = MakeDevice();
    CallerState caller;
    for (int i = 0; i < 13; ++i) caller.r[i] = 0xC0DE0000 + i;
    const std::vector<std::uint8_t> stack = RandomBytes(64, site);
    device->WriteBytes(caller.sp - 32, stack);  // below and above the stack pointer
    device->Stock().Result().passThrough = 0x600DF00D;

    const RunResult result = device->EnterCallSite(site, caller);

    ASSERT_EQ(result.stop, RunResult::Stop::Returned);
    const auto calls = device->Stock().CallsOf(stock::PassThrough);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].r, caller.r);
    EXPECT_EQ(calls[0].sp, caller.sp);
    EXPECT_EQ(calls[0].lr, (site + 4) | 1);
    EXPECT_EQ(device->ReadBytes(caller.sp - 32, 64), stack) << "no stack word is touched";
    EXPECT_EQ(device->Reg(UC_ARM_REG_R0), 0x600DF00Du) << "the stock result reaches the caller";
}

INSTANTIATE_TEST_SUITE_P(BothSites, PassThroughHook, testing::ValuesIn(stock::PassThroughSites));

}  // namespace
}  // namespace quillmark::sim::test
