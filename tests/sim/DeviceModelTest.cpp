// The device model itself, where a fault in it would hide a fault of the payload: runs that
// go wrong end in a clear failure, and the peripherals and stock routines behave as the
// payload relies on.
#include <gtest/gtest.h>

#include "Error.h"
#include "SimTestSupport.h"
#include "StockPrintf.h"

namespace quillmark::sim::test {
namespace {

using test::PrintTo;

// Runs short Thumb routines and bare peripheral models and checks what they report. The device
// tests place code with WriteBytes, start it with Call and then look at the error text, at memory
// or at the device's counters. The peripheral tests build one model without a device and pass
// register offsets to its Read and Write, with time coming from a ModelClock or a plain counter
// that the test moves on. Rules for the payload's code are tried twice: a first run must throw,
// and a second run on a fresh device, after CountRuleBreaches, must go on and count the breach.
constexpr std::uint32_t Code = 0x24000000;

struct FailingRunCase {
    const char* name;
    std::vector<std::uint8_t> code;  // Thumb code at 0x24000000, called directly
    // Searched for inside the error text, so a case names just the part that identifies its fault.
    const char* message;
};

class FailingRun : public testing::TestWithParam<FailingRunCase> {};

TEST_P(FailingRun, EndsWithAClearFailureNamingTheReasonAndThePc) {
    auto device = MakeDevice({.externalFlashSize = 0x1000000});
    std::vector<std::uint8_t> code = GetParam().code;
    device->WriteBytes(Code, code);
    try {
        device->Call(Code, {}, 100000);
        FAIL() << "the run did not fail";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("at PC 0x2400000"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingRun,
    testing::Values(
        FailingRunCase{"EndlessLoop", {0xFE, 0xE7}, "instruction budget exceeded"},
        // ldr r0, [pc, #0]; ldr r1, [r0]; .word 0x40000000
        FailingRunCase{
            "UnmappedRead", {0x00, 0x48, 0x01, 0x68, 0x00, 0x00, 0x00, 0x40}, "read of unmapped memory at 0x40000000"},
        // ldr r0, [pc, #0]; str r0, [r0]; .word 0x08001000
        FailingRunCase{
            "FlashWrite", {0x00, 0x48, 0x00, 0x60, 0x00, 0x10, 0x00, 0x08}, "write to read-only memory at 0x08001000"},
        // ldr r0, [pc, #0]; ldr r1, [r0]; .word 0x50001FF0
        FailingRunCase{"UnmodelledRegister",
                       {0x00, 0x48, 0x01, 0x68, 0xF0, 0x1F, 0x00, 0x50},
                       "unmodelled LTDC register at 0x50001FF0"},
        // ldr r0, [pc, #0]; strb r0, [r0]; .word 0x58021018
        FailingRunCase{"ByteWriteToPeripheral",
                       {0x00, 0x48, 0x00, 0x70, 0x18, 0x10, 0x02, 0x58},
                       "8-bit write to peripheral register 0x58021018"},
        // ldr r0, [pc, #0]; ldr r1, [r0]; .word 0x90100000: behind DCR1's 1 MB, inside the chip
        FailingRunCase{"FlashReadBeyondTheConfiguredWindow",
                       {0x00, 0x48, 0x01, 0x68, 0x00, 0x00, 0x10, 0x90},
                       "bus error: read at 0x90100000 beyond the 1024 KB flash window"},
        FailingRunCase{"UndefinedInstruction", {0x00, 0xDE}, "invalid instruction"},
        // ldr r0, [pc, #0]; bx r0; .word 0xFFFFFFF9
        FailingRunCase{
            "ExceptionReturnOutsideException", {0x00, 0x48, 0x00, 0x47, 0xF9, 0xFF, 0xFF, 0xFF}, "exception return"}),
    [](const testing::TestParamInfo<FailingRunCase>& info) { return std::string(info.param.name); });

// --- The stock print routine ---

struct PrintCase {
    const char* name;
    const char* format;
    std::vector<std::uint32_t> arguments;  // words; a %s argument is an address
    // Counts the closing NUL: size 5 leaves room for "RETR" and its NUL. With size 0 the routine
    // must not write even the NUL.
    std::uint32_t size;
    std::string expected;  // buffer contents up to and including the NUL
};

class StockPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(StockPrint, FormatsWithPrintfConventionsWithinTheGivenSize) {
    const PrintCase& c = GetParam();
    auto device = MakeDevice();
    constexpr std::uint32_t Buffer = 0x24000000, Format = 0x24001000, Arguments = 0x24002000, Text = 0x24003000;
    // The buffer starts full of '#', a character no expected text contains, so a byte written too
    // far is visible afterwards.
    device->WriteBytes(Buffer, std::vector<std::uint8_t>(64, '#'));
    const std::string format = c.format;
    device->WriteBytes(Format, std::vector<std::uint8_t>(format.begin(), format.end() + 1));
    const std::string text = "RETRO-GO";
    device->WriteBytes(Text, std::vector<std::uint8_t>(text.begin(), text.end() + 1));
    std::vector<std::uint8_t> words;
    // 0xAAAA in a case stands for the address of the text, which is known only inside this test. A
    // case therefore cannot use 0xAAAA as a plain number.
    for (const std::uint32_t argument : c.arguments) AppendWord(words, argument == 0xAAAA ? Text : argument);
    device->WriteBytes(Arguments, words);

    // The last argument is the address of the argument words and not the words themselves, so they
    // must lie in memory in the order in which the directives take them.
    device->Call(stock::Print, {Buffer, c.size, Format, Arguments});

    // Reads one byte more than expected. For CutAtSize that is 6 bytes: "RETR", the NUL and a
    // sixth that must still be '#'. For SizeZero it is one byte, so the very first must be
    // untouched.
    const std::vector<std::uint8_t> buffer = device->ReadBytes(Buffer, c.expected.size() + 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end() - 1), c.expected);
    EXPECT_EQ(buffer.back(), '#') << "nothing written behind the size";
}

// The expected strings give their length because a plain literal would end at the NUL and drop it
// from the comparison: "15 MB" is 5 characters, and 6 with its NUL.
INSTANTIATE_TEST_SUITE_P(
    Directives, StockPrint,
    testing::Values(PrintCase{"Unsigned", "%u MB", {15}, 64, std::string("15 MB\0", 6)},
                    PrintCase{"Hex", "%02X:%08X", {0x0A, 0x90100000}, 64, std::string("0A:90100000\0", 12)},
                    PrintCase{"ZeroPadded", "%02u/%03u/%04u", {7, 7, 2021}, 64, std::string("07/007/2021\0", 12)},
                    PrintCase{"WiderThanWidth", "%04u", {123456}, 64, std::string("123456\0", 7)},
                    PrintCase{"String", "FW %s!", {0xAAAA}, 64, std::string("FW RETRO-GO!\0", 13)},
                    PrintCase{"CutAtSize", "%s", {0xAAAA}, 5, std::string("RETR\0", 5)},
                    PrintCase{"SizeZero", "%s", {0xAAAA}, 0, std::string()}),
    [](const testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(StockFormat, KeepsUnknownDirectivesAndPercentSigns) {
    // The callbacks hand over argument words and the strings at addresses. Fixed dummies are
    // enough here, as the expected text holds no argument: "%%" becomes one percent sign and "%q"
    // is copied as it stands.
    const auto no_arguments = [] { return 0u; };
    const auto no_strings = [](std::uint32_t) { return std::string(); };
    EXPECT_EQ(FormatStock("100%% %q", no_arguments, no_strings), "100% %q");
}

// --- Peripherals ---

TEST(LtdcModel, LayerWritesShowAtTheVerticalBlankingReloadThatPollingWaitsFor) {
    // The instruction count stays 0 in this test, so time moves only through Advance and through
    // the model's own handling of polling reads.
    std::uint64_t instructions = 0;
    ModelClock clock(instructions);
    Ltdc ltdc(clock);
    ltdc.SetGlobal(Ltdc::LTDC_GCR, Ltdc::GCR_LTDCEN);
    // Read and Write take offsets from the peripheral's base. CFBAR is a register index, hence the
    // factor 4 for its byte offset within the layer's registers.
    const std::uint32_t cfbar = Ltdc::LayerBase(0) + Ltdc::CFBAR * 4 - Ltdc::Base;
    const std::uint32_t srcr = Ltdc::LTDC_SRCR - Ltdc::Base, cdsr = Ltdc::LTDC_CDSR - Ltdc::Base;

    // The write falls in the middle of a frame, so a reload that took effect at once could be told
    // from one that waits for the frame's end.
    clock.Advance(Ltdc::FrameNs / 2);
    ltdc.Write(cfbar, 0x2403F800);
    EXPECT_EQ(ltdc.Read(cfbar), 0x2403F800u) << "software reads what it wrote";
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBAR), 0u) << "the screen still shows the old set";

    ltdc.Write(srcr, Ltdc::SRCR_VBR);
    EXPECT_EQ(ltdc.Read(srcr), Ltdc::SRCR_VBR);
    EXPECT_EQ(ltdc.Read(srcr), 0u) << "polling waits until the reload";
    // The test itself advanced half a frame; the other half was added by the two polling reads.
    // Polling code thus gets through its wait without running a frame's worth of instructions.
    EXPECT_EQ(clock.NowNs(), Ltdc::FrameNs) << "the reload happens at the next frame start";
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBAR), 0x2403F800u);

    // Waiting for the start of a vertical sync: first until VSYNCS reads 0, then 1.
    clock.Advance(Ltdc::FrameNs / 3);
    EXPECT_EQ(ltdc.Read(cdsr), 0u);
    EXPECT_EQ(ltdc.Read(cdsr), Ltdc::CDSR_VSYNCS);
    // The clock stood at one and a third frames before the two reads and stands at two after them,
    // so the wait ends exactly on a frame boundary.
    EXPECT_EQ(clock.NowNs(), 2 * Ltdc::FrameNs) << "at the start of the next vertical sync";
    // Waiting again right away waits for the following one.
    EXPECT_EQ(ltdc.Read(cdsr), 0u);
    EXPECT_EQ(ltdc.Read(cdsr), Ltdc::CDSR_VSYNCS);
    // The clock was already at a sync start, yet the first read gave 0 and the wait took one whole
    // frame, from 2 to 3. A loop that waits once per frame therefore cannot run through several
    // turns at the same instant.
    EXPECT_EQ(clock.NowNs(), 3 * Ltdc::FrameNs);
}

// GCR_LTDCEN is not set here, in contrast to the test above. The reload request stays pending over
// repeated reads and the clock stays at 0, so polling does not move time while the display is off.
TEST(LtdcModel, NothingRunsWhileTheControllerIsOff) {
    std::uint64_t instructions = 0;
    ModelClock clock(instructions);
    Ltdc ltdc(clock);
    ltdc.Write(Ltdc::LTDC_SRCR - Ltdc::Base, Ltdc::SRCR_VBR);
    EXPECT_EQ(ltdc.Read(Ltdc::LTDC_CDSR - Ltdc::Base), 0u);
    EXPECT_EQ(ltdc.Read(Ltdc::LTDC_SRCR - Ltdc::Base), Ltdc::SRCR_VBR);
    EXPECT_EQ(ltdc.Read(Ltdc::LTDC_SRCR - Ltdc::Base), Ltdc::SRCR_VBR) << "no reload without a running display";
    EXPECT_EQ(clock.NowNs(), 0u);
}

TEST(DataCacheModel, CoreStoresReachMemoryOnlyThroughACleanOfTheirLine) {
    auto device = MakeDevice();  // the data cache on, as the stock firmware runs
    constexpr std::uint32_t Store = 0x20000000;
    device->WriteBytes(Store, std::vector<std::uint8_t>{0x01, 0x60, 0x70, 0x47});  // str r1, [r0]; bx lr
    SystemControl& scb = device->SystemControlSpace();
    const auto maintain = [&scb](std::uint32_t reg, std::uint32_t value) {
        scb.Write(reg - SystemControl::Base, value);
    };
    const auto in_memory = [&device](std::uint32_t address) {
        return WordAt(device->ReadMemoryBehindCache(address, 4), 0);
    };
    // Set 1 of ways 0 and 1 (the model's way: address bits 12-13), and a line of set 2.
    constexpr std::uint32_t Set1Way0 = 0x24040020, Set1Way1 = 0x24041020, Set2 = 0x24040040;
    for (const std::uint32_t address : {Set1Way0, Set1Way1, Set2}) device->Call(Store, {address, address});
    for (const std::uint32_t address : {Set1Way0, Set1Way1, Set2}) {
        EXPECT_EQ(device->Read32(address), address) << "the core reads its own store back";
        EXPECT_EQ(in_memory(address), 0u) << "memory does not have it yet";
    }

    maintain(SystemControl::SCB_DCCSW, 1 << 5 | 0u << 30);
    EXPECT_EQ(in_memory(Set1Way0), Set1Way0) << "cleaned by set and way";
    EXPECT_EQ(in_memory(Set1Way1), 0u) << "another way of the same set";
    maintain(SystemControl::SCB_DCCMVAC, Set1Way1 + 0x1C);
    EXPECT_EQ(in_memory(Set1Way1), Set1Way1) << "cleaned by an address in its line";
    maintain(SystemControl::SCB_DCIMVAC, Set2);
    EXPECT_EQ(device->Read32(Set2), 0u) << "invalidated without clean: the store is lost";

    device->SystemControlSpace().SetCcr(SystemControl::CcrAtReset);
    device->Call(Store, {Set2, Set2});
    EXPECT_EQ(in_memory(Set2), Set2) << "with the cache off a store goes to memory";
}

// Thumb code that loads r0-r3 from a literal pool behind it, then runs `body`, which
// ends in its own branch. Code bytes are placed at a word-aligned address.
std::vector<std::uint8_t> WithRegisters(std::vector<std::uint16_t> body, std::array<std::uint32_t, 4> registers) {
    std::vector<std::uint16_t> code;
    const std::size_t pool = (4 + body.size() + 1) / 2 * 2;  // halfword index of the pool
    for (unsigned r = 0; r < 4; ++r) {
        const std::size_t pc = (2 * r + 4) / 4 * 4;  // the PC that a load reads from
        code.push_back(static_cast<std::uint16_t>(0x4800 | r << 8 | (2 * pool + 4 * r - pc) / 4));
    }
    code.insert(code.end(), body.begin(), body.end());
    code.resize(pool, 0xBF00);  // nop
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t halfword : code)
        bytes.insert(bytes.end(), {std::uint8_t(halfword), std::uint8_t(halfword >> 8)});
    for (const std::uint32_t value : registers) AppendWord(bytes, value);
    return bytes;
}

constexpr std::uint16_t LdrR1R0 = 0x6801, StrhR1R0 = 0x8001, BxLr = 0x4770;

TEST(AlignmentRule, AnUnalignedAccessOfThePayloadsCodeFaultsNamingAddressAndInstruction) {
    // Unused room at the end of the payload's place in flash, and AXI SRAM, which is not.
    constexpr std::uint32_t InPayload = PayloadCode.End() - 0x100;
    struct Case {
        std::uint16_t access;
        std::uint32_t address;
        const char* message;  // empty: no fault
    };
    // Alignment goes by access size: 0x24000002 is wrong for a 4-byte load, while 0x24000006 is
    // right for a 2-byte store.
    const Case cases[] = {{LdrR1R0, 0x24000001, "unaligned 4-byte load at 0x24000001 by the payload's code"},
                          {LdrR1R0, 0x24000002, "unaligned 4-byte load at 0x24000002"},
                          {StrhR1R0, 0x24000003, "unaligned 2-byte store at 0x24000003"},
                          {LdrR1R0, 0x24000004, ""},
                          {StrhR1R0, 0x24000006, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex32(c.address));
        const std::vector<std::uint8_t> code = WithRegisters({c.access, BxLr}, {c.address, 0, 0, 0});
        // The same code runs from the payload's flash and from 0x24080000, so what differs is
        // where the instruction lies and not what it accesses.
        for (const std::uint32_t at : {InPayload, 0x24080000u}) {
            auto device = MakeDevice();
            device->WriteBytes(at, code);
            if (at != InPayload || !*c.message) {
                EXPECT_NO_THROW(device->Call(at)) << "only the payload's code is held to the rule";
                continue;
            }
            try {
                device->Call(at);
                ADD_FAILURE() << "no fault";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
                // Four 2-byte loads come before the body, so the access under test is at byte 8 of
                // the code.
                EXPECT_NE(std::string(error.what()).find("at PC " + Hex32(at + 8)), std::string::npos) << error.what();
            }
            // The thrown error cut the first run short, so a fresh device repeats it in counting
            // mode. This time Call must come back, with exactly one breach counted.
            device = MakeDevice();
            device->WriteBytes(at, code);
            device->CountRuleBreaches();
            device->Call(at);
            EXPECT_EQ(device->UnalignedAccesses(), 1u);
        }
    }
}

// Accesses through r0 (storing r1, moving r4 and r5), then a system reset request through
// AIRCR (r2, r3). Each RAM block has its own buffer; only a partial store to another word
// of the block, or an aligned whole read and a whole store of the waiting word, move it
// into the RAM.
TEST(EccRule, ARequestedResetWithAPartialWriteInAnEccBufferFaultsAndLosesIt) {
    constexpr std::uint16_t StrbR1R0 = 0x7001, StrbR1R0Plus8 = 0x7201, StrbR1R0Plus4 = 0x7101, StrbR1R0Plus16 = 0x7401,
                            StrR1R0 = 0x6001, StrR1R0Plus4 = 0x6041, StrR1R0Plus8 = 0x6081, LdrR4R0 = 0x6804,
                            LdrR4R0Plus4 = 0x6844, StrR4R0 = 0x6004, StrR3R2 = 0x6013, Loop = 0xE7FE;
    const std::vector<std::uint16_t> ldrd = {0xE9D0, 0x4500}, strd = {0xE9C0, 0x4500}, strd_r1 = {0xE9C0, 0x1100};
    struct Case {
        const char* name;
        std::uint32_t address;
        std::vector<std::uint16_t> stores;
        const char* pending;  // the word the fault names; empty: the reset keeps every store
        unsigned lost;        // bytes the reset drops
        std::uint8_t after;   // the byte at `address` after the reset (memory held 0)
    };
    const auto join = [](std::initializer_list<std::vector<std::uint16_t>> parts) {
        std::vector<std::uint16_t> code;
        for (const auto& part : parts) code.insert(code.end(), part.begin(), part.end());
        return code;
    };
    const Case cases[] = {
        {"ByteInAxiSram1", 0x24001000, {StrbR1R0}, "1 of the 8 bytes of the ECC word at 0x24001000 in AXI SRAM1", 1, 0},
        {"WordInAxiSram1", 0x24001000, {StrR1R0}, "4 of the 8 bytes of the ECC word at 0x24001000 in AXI SRAM1", 4, 0},
        {"WordInItcm", 0x00008000, {StrR1R0}, "4 of the 8 bytes of the ECC word at 0x00008000 in ITCM", 4, 0},
        {"TwoWordStoresFillingAnAxiWordStillWait",
         0x24001000,
         {StrR1R0, StrR1R0Plus4},
         "8 of the 8 bytes of the ECC word at 0x24001000 in AXI SRAM1",
         8,
         0},
        {"OneDoublewordStoreIsWhole", 0x24001000, strd_r1, "", 0, 0x5A},
        {"WordInDtcm", 0x20010000, {StrR1R0}, "", 0, 0x5A},
        {"ByteInD0tcm", 0x20010000, {StrbR1R0}, "1 of the 4 bytes of the ECC word at 0x20010000 in D0TCM", 1, 0},
        {"ByteInD0tcmThenD1tcmBothWait", 0x20010000, {StrbR1R0, StrbR1R0Plus4}, "at 0x20010000 in D0TCM", 2, 0},
        {"ByteInD1tcm", 0x20010004, {StrbR1R0}, "at 0x20010004 in D1TCM", 1, 0},
        {"ANextByteOfD0tcmWritesTheFirstOut", 0x20010000, {StrbR1R0, StrbR1R0Plus8}, "at 0x20010008 in D0TCM", 1, 0x5A},
        {"ByteInAhbSram1", 0x30000004, {StrbR1R0}, "at 0x30000004 in AHB SRAM1", 1, 0},
        {"BytesInAxiSram1And2BothWait", 0x2403FFF0, {StrbR1R0, StrbR1R0Plus16}, "at 0x2403FFF0 in AXI SRAM1", 2, 0},
        {"BytesInAhbSram1And2BothWait", 0x3000FFF0, {StrbR1R0, StrbR1R0Plus16}, "at 0x3000FFF0 in AHB SRAM1", 2, 0},
        {"APartialStoreElsewhereWritesTheFirstOut", 0x24001000, {StrbR1R0, StrbR1R0Plus8}, "at 0x24001008", 1, 0x5A},
        {"AFullStoreElsewhereLeavesItWaiting", 0x20010000, {StrbR1R0, StrR1R0Plus8}, "at 0x20010000", 1, 0},
        {"AlignedReadThenWholeStoreWritesItOut", 0x24001000, join({{StrbR1R0}, ldrd, strd}), "", 0, 0x5A},
        {"AlignedReadThenWholeStoreInDtcm", 0x20010000, {StrbR1R0, LdrR4R0, StrR4R0}, "", 0, 0x5A},
        {"WholeStoreWithoutTheReadWaits", 0x24001000, join({{StrbR1R0}, strd}),
         "8 of the 8 bytes of the ECC word at 0x24001000 in AXI SRAM1", 8, 0},
        {"HalfReadThenWholeStoreWaits", 0x24001000, join({{StrbR1R0, LdrR4R0}, strd}), "at 0x24001000", 8, 0},
        {"TwoHalfReadsAreNoAlignedRead", 0x24001000, join({{StrbR1R0, LdrR4R0, LdrR4R0Plus4}, strd}), "at 0x24001000",
         8, 0},
        {"AStoreAfterTheReadNeedsANewRead", 0x24001000, join({{StrbR1R0}, ldrd, {StrbR1R0Plus4}, strd}),
         "at 0x24001000", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> body = c.stores;
        body.insert(body.end(), {StrR3R2, Loop});
        const std::vector<std::uint8_t> code =
            WithRegisters(body, {c.address, 0x5A5A5A5A, SystemControl::SCB_AIRCR, 0x05FA0004});
        const auto device_running = [&code] {
            auto device = MakeDevice();
            device->SystemControlSpace().SetCcr(SystemControl::CcrAtReset);  // stores reach the SRAM
            device->WriteBytes(0x24080000, code);
            return device;
        };
        auto device = device_running();
        if (*c.pending) {
            try {
                device->Call(0x24080000);
                ADD_FAILURE() << "no fault";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.pending), std::string::npos) << error.what();
            }
            device = device_running();
            device->CountRuleBreaches();
        }
        EXPECT_EQ(device->Call(0x24080000).stop, RunResult::Stop::StockStart);
        EXPECT_EQ(device->BytesLostAtReset(), c.lost);
        EXPECT_EQ(device->ReadBytes(c.address, 1)[0], c.after);
    }
}

TEST(AdcModel, ACommandBitWrittenAsZeroChangesNothingAndAConversionCompletes) {
    std::uint64_t instructions = 0;
    ModelClock clock(instructions);
    Adc adc(clock);
    adc.SetCr(0x10000001);
    adc.SetReading(3096);
    const std::uint32_t cr = Adc::ADC2_CR - Adc::Base, dr = Adc::ADC2_DR - Adc::Base;

    // The mask clears bits 0 to 5 and bit 31, so ADEN is written as 0: 0x10000001 becomes
    // 0x10000000 before ADSTART is added. ADEN must still read 1 afterwards, since these command
    // bits act when written as 1.
    adc.Write(cr, (adc.Read(cr) & 0x7FFFFFC0) | Adc::CR_ADSTART);
    EXPECT_EQ(adc.Read(cr), 0x10000001u | Adc::CR_ADSTART) << "ADEN stays on";
    clock.Advance(Adc::ConversionNs);
    // ADSTART clears itself once ConversionNs has passed, and this is what code waiting for the
    // result polls.
    EXPECT_EQ(adc.Read(cr), 0x10000001u);
    EXPECT_EQ(adc.Read(dr), 3096u);
}

TEST(SystemControlModel, ResetRequestsNeedTheKeyAndInterruptEnablesSetAndClearByBit) {
    SystemControl scb;
    int requests = 0;
    scb.OnResetRequest([&requests] { ++requests; });
    const std::uint32_t aircr = SystemControl::SCB_AIRCR - SystemControl::Base;
    scb.Write(aircr, 0x00000004);
    EXPECT_EQ(requests, 0);
    // The upper half 0x05FA is the key and bit 2 the request. On reading, the key half shows
    // 0xFA05 and the request bit is gone, while 0x0300 is kept.
    scb.Write(aircr, 0x05FA0304);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(scb.Read(aircr), 0xFA050300u);

    const std::uint32_t iser1 = 0x104, icer1 = 0x184;
    scb.Write(iser1, 0x0000F000);
    scb.Write(iser1, 0x00000003);
    scb.Write(icer1, 0x00001001);
    // Worked through: 0xF000 and 0x0003 together give 0xF003, and clearing 0x1001 leaves 0xE002.
    // Both registers read back the same set of enabled interrupts.
    EXPECT_EQ(scb.Read(iser1), 0x0000E002u);
    EXPECT_EQ(scb.Read(icer1), 0x0000E002u);
}

struct PollCase {
    const char* name;
    const char* events;   // r: buttons read, R: read with KEY_SELECT held, S: service, D: delay with 10, d: with 20
    const char* failure;  // empty when the polls keep the rules
};

class PollRulesModel : public testing::TestWithParam<PollCase> {};

TEST_P(PollRulesModel, APollCallsTheServiceRoutineAndTheDelayOnceWithTen) {
    PollRules rules;
    std::string failure;
    try {
        for (const char* event = GetParam().events; *event; ++event) {
            switch (*event) {
                case 'r':
                    rules.ButtonsRead(0);
                    break;
                case 'R':
                    rules.ButtonsRead(KeySelect);
                    break;
                case 'S':
                    rules.Service();
                    break;
                case 'D':
                    rules.Delay(10);
                    break;
                case 'd':
                    rules.Delay(20);
                    break;
            }
        }
        rules.EndRun();
    } catch (const Error& error) {
        failure = error.what();
    }
    EXPECT_NE(failure.find(GetParam().failure), std::string::npos) << failure;
    EXPECT_EQ(failure.empty(), *GetParam().failure == '\0') << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Polls, PollRulesModel,
    testing::Values(PollCase{"ListsThenPages", "rrrSDrDSrSSD", ""}, PollCase{"FastScrollWithSelectHeld", "RSRSrDS", ""},
                    PollCase{"PageLeftBackToItsList", "rDSSDrSD", ""},
                    PollCase{"NoDelayWithoutSelect", "rSDrS", "without the stock delay routine while KEY_SELECT"},
                    PollCase{"TwoDelays", "rSDD", "with the stock delay routine more often than the service routine"},
                    PollCase{"NoService", "rDrSD", "without the stock service routine"},
                    PollCase{"DelayOtherThanTen", "rSd", "stock delay routine called with 20, not 10"}),
    [](const testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

TEST(ButtonModel, APressedButtonsPinReadsLowAndEachStateHoldsForAPollPeriod) {
    Buttons buttons;
    buttons.Hold(KeyRefresh, 2);
    buttons.Click(KeyUp | KeySelect, true);
    std::uint64_t now = 0;
    // Adds to the running time before asking, so the figures below are steps between polls and not
    // points in time.
    const auto poll_ends_after = [&](std::uint64_t ns) { return buttons.NextPoll(now += ns); };
    constexpr std::uint64_t Period = Buttons::PollPeriodNs;

    EXPECT_FALSE(poll_ends_after(0));
    // Port C holds three of the button pins; the pressed PC13 reads 0, which leaves bits 1 and 5
    // set.
    EXPECT_EQ(buttons.PortInput('C'), (1u << 1) | (1u << 5)) << "PC13 pressed; PC1 and PC5 released";
    EXPECT_FALSE(poll_ends_after(Period / 4));
    EXPECT_FALSE(poll_ends_after(Period / 4));
    EXPECT_EQ(buttons.Pressed(), KeyRefresh) << "polls without the wait read a state more than once";
    EXPECT_FALSE(poll_ends_after(Period / 2));
    // This poll comes at two periods, when the hold of two has run out and the click of KeyUp and
    // KeySelect begins.
    EXPECT_FALSE(poll_ends_after(Period));
    EXPECT_EQ(buttons.PortInput('D'), (1u << 11) | (1u << 15) | (1u << 14) | (1u << 5));
    EXPECT_EQ(buttons.PortInput('A'), 1u);
    EXPECT_FALSE(poll_ends_after(Period)) << "the release, read by the next poll";
    EXPECT_EQ(buttons.Pressed(), 0u);
    EXPECT_FALSE(poll_ends_after(Period));
    EXPECT_TRUE(poll_ends_after(Period)) << "pause a poll after the one that read the release";
    EXPECT_FALSE(buttons.ScriptPending());
}

}  // namespace
}  // namespace quillmark::sim::test
