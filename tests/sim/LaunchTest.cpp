// Quiesce, system reset and the three launches, end to end through the system reset into
// the started program; refused files leave the system untouched; the LZ4 unpacker against
// blocks made by liblz4 and malformed ones.
#include <gtest/gtest.h>

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <optional>
#include <random>

#include "AtomicFile.h"
#include "Error.h"
#include "GwxWriter.h"
#include "SimTestSupport.h"

namespace quillmark::sim::test {
namespace {

using test::PrintTo;

using gwx::BuildGwxImage;
using gwx::CompressedSection;
using gwx::GwxSection;
using gwx::StoredSection;

constexpr std::uint32_t FileAddress = 0x90010000;  // where the tests put files in external flash
constexpr std::uint8_t Untouched = 0xEE;

std::vector<std::uint8_t> Fixture(const std::string& name) {
    return ReadWholeFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/" + name);
}

const ElfSymbols& LaunchTargetSymbols() {
    static const ElfSymbols symbols =
        ElfSymbols::FromFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/LaunchTarget.elf");
    return symbols;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> Text(std::size_t size) {
    const std::string words = "homebrew menu launcher flash external internal system info memory viewer ";
    std::vector<std::uint8_t> text;
    std::mt19937 random(3);
    while (text.size() < size) {
        const std::size_t at = random() % (words.size() - 12);
        text.insert(text.end(), words.begin() + at, words.begin() + at + 3 + random() % 9);
    }
    text.resize(size);
    return text;
}

// A device with `file` at `address` (FileAddress unless given) in external flash and AXI
// SRAM filled with a marker byte, so that every byte a launch writes shows.
std::unique_ptr<Device> DeviceWithFile(const std::vector<std::uint8_t>& file, std::uint32_t address = FileAddress) {
    DeviceSetup setup;
    setup.externalFlash.assign(address - ExternalFlashBase, 0xFF);
    setup.externalFlash.insert(setup.externalFlash.end(), file.begin(), file.end());
    auto device = MakeDevice(setup);
    device->WriteBytes(AxiSram.base, std::vector<std::uint8_t>(AxiSram.size, Untouched));
    return device;
}

bool AllEqual(const std::vector<std::uint8_t>& bytes, std::uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

void ExpectStartedThroughReset(Device& device, std::uint32_t table) {
    EXPECT_EQ(device.SystemResets(), 1u);
    EXPECT_EQ(device.SystemControlSpace().Vtor(), table);
    EXPECT_EQ(device.Reg(UC_ARM_REG_SP), device.Read32(table));
    EXPECT_EQ(device.Read32(MailboxMagicAddress), 0u) << "the magic is consumed";
    EXPECT_EQ(device.Read32(MailboxTargetAddress), table);
}

// --- Quiesce and system reset ---

TEST(Quiesce, MasksInterruptsThenStopsDisplayAndPe3ThenTurnsCachesOffCleaningTheDataCache) {
    auto device = MakeDevice();
    device->TraceRegisterAccesses(true);

    ASSERT_EQ(device->Call(PayloadSymbol("Quiesce")).stop, RunResult::Stop::Returned);

    using Access = std::tuple<std::uint32_t, std::uint32_t, bool>;  // address, value, write
    const std::uint32_t ccr = SystemControl::CcrAtReset | SystemControl::CCR_IC | SystemControl::CCR_DC;
    std::vector<Access> expected = {
        {Ltdc::LTDC_GCR, 0x00002220, true},
        {Gpio::GPIOE_BSRR, 0x00080000, true},
        {SystemControl::SCB_CCR, ccr & ~SystemControl::CCR_IC, true},
        {SystemControl::SCB_ICIALLU, 0, true},
        {SystemControl::SCB_CSSELR, 0, true},
        {SystemControl::SCB_CCSIDR, SystemControl::DataCacheCcsidr, false},
    };
    const auto set_way_loop = [&expected](std::uint32_t reg) {
        for (int set = 127; set >= 0; --set)
            for (int way = 3; way >= 0; --way)
                expected.emplace_back(reg, ((set << 5) & 0x3FE0) | std::uint32_t(way) << 30, true);
    };
    set_way_loop(SystemControl::SCB_DCCSW);
    expected.emplace_back(SystemControl::SCB_CSSELR, 0, true);
    expected.emplace_back(SystemControl::SCB_CCR, ccr & ~(SystemControl::CCR_IC | SystemControl::CCR_DC), true);
    expected.emplace_back(SystemControl::SCB_CCSIDR, SystemControl::DataCacheCcsidr, false);
    set_way_loop(SystemControl::SCB_DCCISW);

    std::vector<Access> actual;
    for (const Device::RegisterAccess& access : device->RegisterAccesses()) {
        EXPECT_TRUE(access.interruptsMasked) << "access to " << Hex32(access.address) << " before CPSID";
        if (access.write || access.address == SystemControl::SCB_CCSIDR)
            actual.emplace_back(access.address, access.value, access.write);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(device->Reg(UC_ARM_REG_PRIMASK), 1u);
    EXPECT_FALSE(device->GpioPorts().Output('E') & (1u << 3)) << "PE3 low";
}

// --- Firmware, ELF and GWX launches ---

TEST(LaunchFirmware, StartsTheImageThroughTheMailboxAndAFurtherResetStartsStock) {
    auto device = MakeDevice();
    const TinyProgram program = PlaceTinyProgram(*device, FlashBank2.base, 0x20010000);
    device->AddStopAddress(program.done);
    device->TraceRegisterAccesses(true);

    ASSERT_EQ(device->Call(PayloadSymbol("LaunchFirmware"), {program.table}).stop, RunResult::Stop::StopAddress);

    ExpectStartedThroughReset(*device, program.table);
    const auto& accesses = device->RegisterAccesses();
    const auto aircr_write = std::find_if(accesses.begin(), accesses.end(), [](const Device::RegisterAccess& a) {
        return a.write && a.address == SystemControl::SCB_AIRCR;
    });
    ASSERT_NE(aircr_write, accesses.end());
    EXPECT_EQ(aircr_write->value, 0x05FA0304u) << "key and reset request, priority group kept";
    EXPECT_EQ(device->Read32(TinyProgram::MarkerAddress), TinyProgram::Marker);
    EXPECT_EQ(device->ResetAndRun().stop, RunResult::Stop::StockStart);
}

class LaunchElf : public testing::TestWithParam<std::uint32_t> {};

TEST_P(LaunchElf, CopiesTheLoadableSegmentsOnlyAndStartsAtTheStartOfAxiSram) {
    const std::vector<std::uint8_t> elf = Fixture("LaunchTarget.elf");
    auto device = DeviceWithFile({});
    const std::uint32_t file = GetParam();
    device->WriteBytes(file, elf);
    device->AddStopAddress(LaunchTargetSymbols()["Done"].value);

    ASSERT_EQ(device->Call(PayloadSymbol("LaunchElf"), {file}).stop, RunResult::Stop::StopAddress);

    ExpectStartedThroughReset(*device, AxiSram.base);
    const std::vector<std::uint8_t> code = Fixture("LaunchTarget-code.bin");
    const std::vector<std::uint8_t> data = Fixture("LaunchTarget-data.bin");
    EXPECT_EQ(device->ReadBytes(0x24000000, code.size()), code);
    EXPECT_EQ(device->ReadBytes(0x24010000, data.size()), data);
    EXPECT_EQ(device->Read32(0x24070000), 0x5EC0DA7Au) << "the program ran and read its data segment";
    EXPECT_TRUE(AllEqual(device->ReadBytes(0x24000000 + code.size(), 16), Untouched));
    EXPECT_TRUE(AllEqual(device->ReadBytes(0x24020000, 16), Untouched)) << "the note segment is not copied";
}

INSTANTIATE_TEST_SUITE_P(InFlash, LaunchElf, testing::Values(FileAddress, FlashBank2.base + 0x1000));

TEST(LaunchElfOverlap, ALaterSegmentOverwritesAnEarlierOne) {
    std::vector<std::uint8_t> elf = Fixture("LaunchTarget.elf");
    // Move the data segment (second program header) into the code segment's filler.
    const std::uint32_t second_header = WordAt(elf, 0x1C) + 0x20;
    const std::uint32_t filler = LaunchTargetSymbols()["Filler"].value;
    for (int i = 0; i < 4; ++i) elf[second_header + 0x0C + i] = static_cast<std::uint8_t>(filler >> (8 * i));
    auto device = DeviceWithFile(elf);
    device->AddStopAddress(LaunchTargetSymbols()["Done"].value);

    ASSERT_EQ(device->Call(PayloadSymbol("LaunchElf"), {FileAddress}).stop, RunResult::Stop::StopAddress);

    std::vector<std::uint8_t> code = Fixture("LaunchTarget-code.bin");
    const std::vector<std::uint8_t> data = Fixture("LaunchTarget-data.bin");
    std::copy(data.begin(), data.end(), code.begin() + (filler - 0x24000000));
    EXPECT_EQ(device->ReadBytes(0x24000000, code.size()), code);
}

TEST(LaunchGwx, UnpacksAnLz4SectionAndCopiesAStoredOneThenStartsTheBootAddress) {
    const std::vector<std::uint8_t> code = Fixture("LaunchTarget-code.bin");
    const std::vector<std::uint8_t> data = Fixture("LaunchTarget-data.bin");
    const std::vector<GwxSection> sections = {CompressedSection(0x24000000, code), StoredSection(0x24010000, data)};
    ASSERT_LT(sections[0].Stored.size(), code.size()) << "the code section must really be packed";
    auto device = DeviceWithFile(BuildGwxImage(0x24000000, sections));
    device->AddStopAddress(LaunchTargetSymbols()["Done"].value);

    ASSERT_EQ(device->Call(PayloadSymbol("LaunchGwx"), {FileAddress}).stop, RunResult::Stop::StopAddress);

    ExpectStartedThroughReset(*device, 0x24000000);
    EXPECT_EQ(device->ReadBytes(0x24000000, code.size()), code);
    EXPECT_TRUE(AllEqual(device->ReadBytes(0x24000000 + code.size(), 16), Untouched));
    EXPECT_EQ(device->Read32(0x24070000), 0x5EC0DA7Au);
}

TEST(LaunchGwx, CopiesOnTheLaunchStackSoASectionMayCoverTheCallersStack) {
    const std::vector<std::uint8_t> filler(CallerState::StackSize, 0xFF);  // no return address
    const std::vector<GwxSection> sections = {StoredSection(CallerState::StackBottom, filler)};
    const std::vector<std::uint8_t> image = BuildGwxImage(FlashBank2.base, sections);
    const auto launch = [&image, &filler](bool switch_stack) {
        auto device = DeviceWithFile(image);
        if (!switch_stack) {
            // The payload with its switch to the launch stack taken out: mov sp, r0 becomes a nop.
            const std::uint32_t run_on_stack = PayloadSymbol("RunOnStack") & ~1u;
            EXPECT_EQ(device->ReadBytes(run_on_stack, 2), (std::vector<std::uint8_t>{0x85, 0x46}));
            device->WriteBytes(run_on_stack, std::vector<std::uint8_t>{0x00, 0xBF});
        }
        const TinyProgram program = PlaceTinyProgram(*device, FlashBank2.base, 0x20010000);
        device->AddStopAddress(program.done);
        device->Call(PayloadSymbol("LaunchGwx"), {FileAddress});
        return device->ReadBytes(CallerState::StackBottom, filler.size()) == filler &&
               device->Read32(TinyProgram::MarkerAddress) == TinyProgram::Marker;
    };
    EXPECT_TRUE(launch(true));
    EXPECT_ANY_THROW(launch(false)) << "the copy overwrites the frames it runs in";
}

// GWX launches whose program is a small one in flash bank 2, so the sections show alone.
struct GwxCase {
    const char* name;
    std::vector<GwxSection> sections;  // at most one, written to `dest`
    std::uint32_t dest;
    std::vector<std::uint8_t> expected;  // at dest afterwards
    std::uint32_t sectionSize;           // nothing is written from dest + sectionSize on
};

class LaunchGwxSections : public testing::TestWithParam<GwxCase> {};

TEST_P(LaunchGwxSections, WriteExactlyWhatTheSectionsHold) {
    const GwxCase& c = GetParam();
    auto device = DeviceWithFile(BuildGwxImage(FlashBank2.base, c.sections));
    const TinyProgram program = PlaceTinyProgram(*device, FlashBank2.base, 0x20010000);
    device->AddStopAddress(program.done);

    ASSERT_EQ(device->Call(PayloadSymbol("LaunchGwx"), {FileAddress}).stop, RunResult::Stop::StopAddress);

    ExpectStartedThroughReset(*device, FlashBank2.base);
    EXPECT_EQ(device->ReadBytes(c.dest, c.expected.size()), c.expected);
    EXPECT_TRUE(AllEqual(device->ReadBytes(c.dest + c.sectionSize, 64), Untouched))
        << "nothing written behind the section";
    EXPECT_TRUE(AllEqual(device->ReadBytes(AxiSram.base, c.dest - AxiSram.base), Untouched))
        << "nothing written before the section";
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

const std::vector<std::uint8_t> ValidBlock = {0x50, 'H', 'E', 'L', 'L', 'O'};  // an LZ4 block of "HELLO"

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchGwxSections,
    testing::Values(
        GwxCase{"NoSections", {}, 0x24080000, {}, 0},
        GwxCase{"StoredEvenIfItFormsAValidBlock", {StoredSection(0x24001000, ValidBlock)}, 0x24001000, ValidBlock, 6},
        // Literal 'A', then a match of offset 1 and length 10, then the literal-only end "B".
        GwxCase{"OverlappingMatchAndLiteralOnlyEnd",
                {{0x24001000, 12, {0x16, 'A', 0x01, 0x00, 0x10, 'B'}}},
                0x24001000,
                Bytes("AAAAAAAAAAAB"),
                12},
        // The block unpacks to 4 + 64 bytes, the section holds 16: nothing lands behind it.
        GwxCase{"MalformedBlockLongerThanItsSection",
                {{0x24001000, 16, {0x4F, 'W', 'X', 'Y', 'Z', 0x04, 0x00, 0x2D}}},
                0x24001000,
                Bytes("WXYZ"),
                16}),
    [](const testing::TestParamInfo<GwxCase>& info) { return std::string(info.param.name); });

// Copies by words open edges a byte copy never had: sections at every alignment of source
// and destination, with stored bytes ending on the last byte of the mapped flash, where a
// read one byte too far faults.
TEST(LaunchGwxEdges, SectionsEndingOnTheLastByteOfTheFlashAtEveryAlignment) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool compressed;
    };
    const Case cases[] = {{RandomBytes(5, 1), false},    {RandomBytes(18, 2), false}, {RandomBytes(203, 3), false},
                          {RandomBytes(2000, 4), false}, {Text(1999), true},          {Text(3002), true}};
    for (const Case& c : cases) {
        for (std::uint32_t misalignment = 0; misalignment < 4; ++misalignment) {
            SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, compressed " << c.compressed
                                            << ", destination + " << misalignment);
            const std::uint32_t dest = 0x24001000 + misalignment;
            const GwxSection section = c.compressed ? CompressedSection(dest, c.bytes) : StoredSection(dest, c.bytes);
            ASSERT_EQ(section.Stored.size() < c.bytes.size(), c.compressed);
            const std::vector<std::uint8_t> image = BuildGwxImage(FlashBank2.base, std::vector<GwxSection>{section});
            const std::uint32_t at = ExternalFlashBase + DeviceSetup{}.externalFlashSize - std::uint32_t(image.size());
            auto device = DeviceWithFile(image, at);
            device->AddStopAddress(PlaceTinyProgram(*device, FlashBank2.base, 0x20010000).done);

            ASSERT_EQ(device->Call(PayloadSymbol("LaunchGwx"), {at}).stop, RunResult::Stop::StopAddress);

            EXPECT_EQ(device->ReadBytes(dest, c.bytes.size()), c.bytes);
            EXPECT_TRUE(AllEqual(device->ReadBytes(dest - 16, 16), Untouched));
            EXPECT_TRUE(AllEqual(device->ReadBytes(dest + std::uint32_t(c.bytes.size()), 16), Untouched));
        }
    }
}

// Each SRAM holds a write narrower than its ECC word (64 bits in AXI SRAM, 32 in DTCM)
// in a buffer that the launch's reset drops unless the payload flushes it: segments and
// sections ending at every alignment keep their last bytes, and the model faults at the
// reset otherwise.
TEST(LaunchEcc, SegmentsAndSectionsKeepTheirLastBytesAcrossTheResetAtEveryAlignmentOfTheirEnd) {
    const std::vector<std::uint8_t> data = Fixture("LaunchTarget-data.bin");
    for (std::uint32_t end = 0; end < 8; ++end) {
        SCOPED_TRACE(testing::Message() << "ends " << end << " bytes into a doubleword");
        std::vector<std::uint8_t> elf = Fixture("LaunchTarget.elf");
        // The data segment (second program header) moved to where its end falls.
        const std::uint32_t data_address = 0x24010000 + (end - data.size() % 8) % 8;
        const std::uint32_t second_header = WordAt(elf, 0x1C) + 0x20;
        for (int i = 0; i < 4; ++i) elf[second_header + 0x0C + i] = static_cast<std::uint8_t>(data_address >> (8 * i));
        auto elf_device = DeviceWithFile(elf);
        elf_device->AddStopAddress(LaunchTargetSymbols()["Done"].value);
        ASSERT_EQ(elf_device->Call(PayloadSymbol("LaunchElf"), {FileAddress}).stop, RunResult::Stop::StopAddress);
        EXPECT_EQ(elf_device->ReadBytes(data_address, data.size()), data);

        struct Placed {
            std::uint32_t dest;
            std::vector<std::uint8_t> bytes;
            bool packed;
        };
        const Placed placed[] = {{0x24001000 + (end + 3) % 8, RandomBytes(21, end), false},
                                 {0x24002000 + (end + 5) % 8, Text(203), true},
                                 {0x20010000 + (end + 3) % 8, RandomBytes(13, end + 8), false}};
        std::vector<GwxSection> sections;
        for (const Placed& p : placed)
            sections.push_back(p.packed ? CompressedSection(p.dest, p.bytes) : StoredSection(p.dest, p.bytes));
        auto gwx_device = DeviceWithFile(BuildGwxImage(FlashBank2.base, sections));
        gwx_device->AddStopAddress(PlaceTinyProgram(*gwx_device, FlashBank2.base, 0x20010000).done);
        ASSERT_EQ(gwx_device->Call(PayloadSymbol("LaunchGwx"), {FileAddress}).stop, RunResult::Stop::StopAddress);
        for (const Placed& p : placed)
            EXPECT_EQ(gwx_device->ReadBytes(p.dest, p.bytes.size()), p.bytes) << Hex32(p.dest);
    }
}

// --- Refused files ---

struct RefusedCase {
    const char* name;
    const char* launch;
    std::vector<std::uint8_t> file;
};

std::vector<std::uint8_t> ElfWith(std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> elf = Fixture("LaunchTarget.elf");
    elf.at(offset) = value;
    return elf;
}

class RefusedLaunch : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLaunch, ReturnsWithTheSystemUntouched) {
    const RefusedCase& c = GetParam();
    auto device = DeviceWithFile(c.file);
    device->TraceRegisterAccesses(true);
    const std::vector<std::uint8_t> dtcm = device->ReadBytes(Dtcm.base, Dtcm.size);

    EXPECT_EQ(device->Call(PayloadSymbol(c.launch), {FileAddress}).stop, RunResult::Stop::Returned);

    for (const Device::RegisterAccess& access : device->RegisterAccesses())
        EXPECT_FALSE(access.write) << "register write to " << Hex32(access.address);
    EXPECT_EQ(device->Reg(UC_ARM_REG_PRIMASK), 0u) << "interrupts stay on";
    EXPECT_EQ(device->SystemResets(), 0u);
    EXPECT_TRUE(AllEqual(device->ReadBytes(AxiSram.base, AxiSram.size), Untouched));
    const std::vector<std::uint8_t> dtcm_after = device->ReadBytes(Dtcm.base, Dtcm.size);
    const std::uint32_t stack_low = CallerState::StackTop - 0x100 - Dtcm.base;  // the call's own stack frame
    EXPECT_TRUE(std::equal(dtcm.begin(), dtcm.begin() + stack_low, dtcm_after.begin()));
    EXPECT_TRUE(std::equal(dtcm.begin() + (CallerState::StackTop - Dtcm.base), dtcm.end(),
                           dtcm_after.begin() + (CallerState::StackTop - Dtcm.base)));
}

INSTANTIATE_TEST_SUITE_P(Headers, RefusedLaunch,
                         testing::Values(RefusedCase{"ElfBadMagic", "LaunchElf", ElfWith(1, 'e')},
                                         RefusedCase{"ElfClass64", "LaunchElf", ElfWith(4, 2)},
                                         RefusedCase{"ElfMachineX86_64", "LaunchElf", ElfWith(0x12, 0x3E)},
                                         RefusedCase{"ElfRelocatableObject", "LaunchElf", Fixture("LaunchTarget.o")},
                                         RefusedCase{"GwxBadMagic", "LaunchGwx", Bytes("GWY\0\0\0\0\0\0\0\0\0")},
                                         // The start routine would read the vector table by words.
                                         RefusedCase{"GwxBootAddressNotWordAligned", "LaunchGwx",
                                                     BuildGwxImage(FlashBank2.base + 2, {})}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --- LZ4 unpacker against liblz4 ---

constexpr std::uint32_t Source = 0x24080000;
constexpr std::uint32_t Destination = 0x24000000;

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& bytes, bool high) {
    std::vector<std::uint8_t> block(LZ4_compressBound(static_cast<int>(bytes.size())));
    const char* in = reinterpret_cast<const char*>(bytes.data());
    char* out = reinterpret_cast<char*>(block.data());
    const int size = static_cast<int>(bytes.size()), capacity = static_cast<int>(block.size());
    block.resize(high ? LZ4_compress_HC(in, out, size, capacity, LZ4HC_CLEVEL_MAX)
                      : LZ4_compress_default(in, out, size, capacity));
    return block;
}

struct Lz4Case {
    const char* name;
    std::vector<std::uint8_t> original;
};

class Lz4Unpack : public testing::TestWithParam<Lz4Case> {};

TEST_P(Lz4Unpack, RestoresWhatLiblz4Packed) {
    const std::vector<std::uint8_t>& original = GetParam().original;
    for (const bool high : {false, true}) {
        auto device = DeviceWithFile({});
        const std::vector<std::uint8_t> block = Compress(original, high);
        device->WriteBytes(Source, block);

        device->Call(PayloadSymbol("Lz4Unpack"),
                     {Source, std::uint32_t(block.size()), Destination, std::uint32_t(original.size())});

        EXPECT_EQ(device->Reg(UC_ARM_REG_R0), original.size());
        EXPECT_EQ(device->ReadBytes(Destination, original.size()), original) << (high ? "HC" : "default");
        EXPECT_TRUE(AllEqual(device->ReadBytes(Destination + original.size(), 16), Untouched));
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Lz4Unpack,
                         testing::Values(Lz4Case{"Text", Text(20000)},
                                         Lz4Case{"RandomBytesAllLiterals", RandomBytes(3000, 11)},
                                         Lz4Case{"LongRunsOverlappingMatches", std::vector<std::uint8_t>(5000, 0x42)},
                                         Lz4Case{"FirmwareCode", Fixture("LaunchTarget-code.bin")},
                                         Lz4Case{"SingleByte", {0x99}}),
                         [](const testing::TestParamInfo<Lz4Case>& info) { return std::string(info.param.name); });

using ByteVector = std::vector<std::uint8_t>;

// A length's extension bytes behind a token nibble of 15: 255s, then the rest.
void AppendLengthExtension(ByteVector& block, std::uint32_t rest) {
    for (; rest >= 255; rest -= 255) block.push_back(255);
    block.push_back(std::uint8_t(rest));
}

// Unpacks `block`, placed at `source`, to `destination` with room for `capacity` bytes,
// over a destination filled with the Untouched marker.
struct Unpacked {
    std::uint32_t written;
    ByteVector output;  // the `capacity` bytes of the section
    bool behindIntact;  // the 64 bytes behind the section
};

Unpacked Unpack(Device& device, const ByteVector& block, std::uint32_t capacity,
                std::uint32_t destination = Destination, std::uint32_t source = Source) {
    device.WriteBytes(source, block);
    device.WriteBytes(destination, ByteVector(capacity + 64, Untouched));
    device.Call(PayloadSymbol("Lz4Unpack"), {source, std::uint32_t(block.size()), destination, capacity});
    return {device.Reg(UC_ARM_REG_R0), device.ReadBytes(destination, capacity),
            AllEqual(device.ReadBytes(destination + capacity, 64), Untouched)};
}

// The last sequence of a block: `count` literal bytes, which are also appended to `expected`.
void AppendLastLiterals(ByteVector& block, ByteVector& expected, std::uint32_t count) {
    block.push_back(std::uint8_t(std::min(count, 15u) << 4));
    if (count >= 15) AppendLengthExtension(block, count - 15);
    for (std::uint32_t i = 0; i < count; ++i) {
        block.push_back(std::uint8_t('A' + i % 26));
        expected.push_back(block.back());
    }
}

// Every RAM block a launch may write has its own ECC controller and one-word buffer: a
// section in each block (ITCM, DTCM over D0TCM and D1TCM, AXI SRAM1-3, AHB SRAM1-2),
// starting and ending at every byte of a doubleword, stored and packed, keeps every byte
// across the reset, and the model faults at the reset while any byte still waits.
TEST(LaunchEcc, SectionsInEveryRamBlockKeepEveryByteAtEveryStartAndEnd) {
    constexpr std::uint32_t BlockBases[] = {0x00004000, 0x20014000, 0x24010000, 0x24050000,
                                            0x240B0000, 0x30004000, 0x30014000};
    std::vector<std::string> failures;
    for (const bool packed : {false, true}) {
        for (std::uint32_t start = 0; start < 8; ++start) {
            for (std::uint32_t end = 0; end < 8; ++end) {
                // Short sections within one or two words, and longer ones that the copy
                // writes by words and by blocks of words.
                const std::uint32_t size = (end - start + 8) % 8 + 8 * std::array{1u, 3u, 9u}[(start + end) % 3];
                std::vector<GwxSection> sections;
                std::vector<std::pair<std::uint32_t, ByteVector>> placed;
                for (const std::uint32_t base : BlockBases) {
                    const std::uint32_t dest = base + start;
                    ByteVector bytes = packed ? Text(size + base % 97) : RandomBytes(size, base + size);
                    bytes.resize(size);
                    GwxSection section = packed ? CompressedSection(dest, bytes) : StoredSection(dest, bytes);
                    if (packed && section.Stored.size() == size) {  // too short for liblz4: literals only
                        section.Stored.clear();
                        bytes.clear();
                        AppendLastLiterals(section.Stored, bytes, size);
                    }
                    sections.push_back(std::move(section));
                    placed.emplace_back(dest, std::move(bytes));
                }
                const std::string name = std::string(packed ? "packed" : "stored") + " sections of " +
                                         std::to_string(size) + " bytes from doubleword byte " + std::to_string(start);
                auto device = DeviceWithFile(BuildGwxImage(FlashBank2.base, sections));
                device->AddStopAddress(PlaceTinyProgram(*device, FlashBank2.base, 0x20010000).done);
                try {
                    device->Call(PayloadSymbol("LaunchGwx"), {FileAddress});
                    for (const auto& [dest, bytes] : placed)
                        if (device->ReadBytes(dest, bytes.size()) != bytes)
                            failures.push_back(name + ": at " + Hex32(dest));
                } catch (const Error& error) {
                    failures.push_back(name + ": " + error.what());
                }
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of 128 launches lose bytes, first: " << failures.front();
}

// Every match offset below, at and above the word size, at every destination alignment,
// both near the block's end and far from both ends: the result is that of copying the
// match a byte at a time in ascending order.
TEST(Lz4UnpackMatches, RepeatTheBytesBeforeThemAtEveryOffsetLengthAndAlignment) {
    auto device = DeviceWithFile({});
    for (std::uint32_t offset = 1; offset <= 9; ++offset) {
        for (std::uint32_t length : {4u, 5u, 7u, 8u, 9u, 12u, 18u, 19u, 26u, 27u, 37u, 300u}) {
            for (std::uint32_t misalignment = 0; misalignment < 4; ++misalignment) {
                for (std::uint32_t tail : {1u, 40u}) {
                    SCOPED_TRACE(testing::Message()
                                 << "offset " << offset << ", length " << length << ", destination + " << misalignment
                                 << ", " << tail << " literals behind");
                    // `offset` literals, the match, then a last sequence of literals.
                    const std::uint32_t nibble = std::min(length - 4, 15u);
                    ByteVector block = {std::uint8_t(offset << 4 | nibble)};
                    ByteVector expected;
                    for (std::uint32_t i = 0; i < offset; ++i) expected.push_back(std::uint8_t('a' + i));
                    block.insert(block.end(), expected.begin(), expected.end());
                    block.insert(block.end(), {std::uint8_t(offset), 0});
                    if (nibble == 15) AppendLengthExtension(block, length - 4 - 15);
                    for (std::uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - offset]);
                    AppendLastLiterals(block, expected, tail);

                    const Unpacked result =
                        Unpack(*device, block, std::uint32_t(expected.size()), Destination + misalignment);

                    EXPECT_EQ(result.written, expected.size());
                    EXPECT_EQ(result.output, expected);
                    EXPECT_TRUE(result.behindIntact);
                }
            }
        }
    }
}

// Literal runs past one and two length extension bytes, at every alignment of the
// block and of the destination, followed by a match.
TEST(Lz4UnpackLiterals, LongRunsAtEveryAlignmentOfSourceAndDestination) {
    auto device = DeviceWithFile({});
    for (std::uint32_t count : {15u + 255 + 3, 15u + 255 + 255 + 9}) {
        for (std::uint32_t sourceShift = 0; sourceShift < 4; ++sourceShift) {
            for (std::uint32_t destinationShift = 0; destinationShift < 4; ++destinationShift) {
                SCOPED_TRACE(testing::Message() << count << " literals, block + " << sourceShift << ", destination + "
                                                << destinationShift);
                const ByteVector literals = RandomBytes(count, count + sourceShift);
                ByteVector block = {0xF1};
                AppendLengthExtension(block, count - 15);
                block.insert(block.end(), literals.begin(), literals.end());
                block.insert(block.end(), {7, 0});  // five bytes from seven back
                ByteVector expected = literals;
                for (int i = 0; i < 5; ++i) expected.push_back(expected[expected.size() - 7]);
                AppendLastLiterals(block, expected, 33);

                const Unpacked result = Unpack(*device, block, std::uint32_t(expected.size()),
                                               Destination + destinationShift, Source + sourceShift);

                EXPECT_EQ(result.written, expected.size());
                EXPECT_EQ(result.output, expected);
                EXPECT_TRUE(result.behindIntact);
            }
        }
    }
}

// A malformed block stops at the first sequence that would read past the block, write
// past the section or copy from before it; what was produced is intact and nothing
// behind the section is written. Each case also runs far from both ends: behind 40
// literals, with 40 bytes of padding behind the block and room in the section.
enum Where { Near, NearAndFar, Far };

TEST(Lz4UnpackBounds, MalformedBlocksStopInsideTheSection) {
    struct Case {
        const char* what;
        ByteVector block;
        std::uint32_t capacity;
        ByteVector expectedPrefix;
        Where where;  // where the block stays malformed
    };
    const ByteVector manyExtensionBytes = [] {
        ByteVector block{0xF0};
        block.insert(block.end(), 20000, 0xFF);
        return block;
    }();
    const Case cases[] = {
        {"literal run longer than the block", {0x50, 'a', 'b'}, 16, {}, Near},
        {"literal length extension runs off the block", {0xF0, 0xFF, 0xFF}, 1024, {}, Near},
        {"literals beyond the section", {0x50, 'a', 'b', 'c', 'd', 'e'}, 3, {}, Near},
        {"long literals beyond the section",
         {0xF0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'},
         14,
         {},
         Near},
        {"match beyond the section", {0x1F, 'q', 0x01, 0x00, 0xFF, 0x10}, 40, {'q'}, Near},
        {"match of four where two bytes are left", {0x10, 'q', 0x01, 0x00}, 3, {'q'}, Near},
        {"match length extension runs off the block", {0x1F, 'q', 0x01, 0x00, 0xFF}, 4096, {'q'}, Near},
        {"offset 0", {0x11, 'q', 0x00, 0x00}, 16, {'q'}, NearAndFar},
        {"offset one before the section", {0x21, 'q', 'r', 0x03, 0x00}, 16, {'q', 'r'}, Near},
        {"offset one before the section behind 44 bytes", {0x21, 'q', 'r', 47, 0x00}, 16, {'q', 'r'}, Far},
        {"offset before the section", {0x21, 'q', 'r', 0x00, 0x01}, 16, {'q', 'r'}, NearAndFar},
        {"offset far before the section", {0x21, 'q', 'r', 0xFF, 0xFF}, 16, {'q', 'r'}, NearAndFar},
        {"long match from before the section", {0x2F, 'q', 'r', 0x00, 0x01, 0x20}, 64, {'q', 'r'}, NearAndFar},
        {"offset cut short", {0x10, 'q', 0x01}, 16, {'q'}, Near},
        {"huge extended length", manyExtensionBytes, 64, {}, Near},
    };
    auto device = DeviceWithFile({});
    for (const Case& c : cases) {
        for (const bool far : {false, true}) {
            if (c.where != NearAndFar && far != (c.where == Far)) continue;
            SCOPED_TRACE(testing::Message() << c.what << (far ? ", far from the ends" : ""));
            ByteVector block, expectedPrefix;
            std::uint32_t capacity = c.capacity;
            if (far) {
                AppendLastLiterals(block, expectedPrefix, 40);
                // The 40 literals' own match: four bytes from one back.
                block.insert(block.end(), {1, 0});
                expectedPrefix.insert(expectedPrefix.end(), 4, expectedPrefix.back());
                capacity += 44 + 64;
            }
            block.insert(block.end(), c.block.begin(), c.block.end());
            expectedPrefix.insert(expectedPrefix.end(), c.expectedPrefix.begin(), c.expectedPrefix.end());
            if (far) block.insert(block.end(), 40, 0x00);

            const Unpacked result = Unpack(*device, block, capacity);

            EXPECT_TRUE(result.behindIntact);
            ASSERT_LE(result.written, capacity);
            EXPECT_EQ(ByteVector(result.output.begin(), result.output.begin() + result.written), expectedPrefix);
            EXPECT_TRUE(AllEqual(ByteVector(result.output.begin() + result.written, result.output.end()), Untouched));
        }
    }
}

// Every section size over a stretch of the output, so that sequences of every length end
// just inside it, straddle its end or lie beyond it.
TEST(Lz4UnpackBounds, LibraryBlockIntoATooSmallSectionFillsAtMostTheSection) {
    const ByteVector data = Fixture("LaunchTarget-code.bin");
    const ByteVector block = Compress(data, true);
    auto device = DeviceWithFile({});
    std::vector<std::uint32_t> capacities = {0, 1};
    for (std::uint32_t capacity = std::uint32_t(data.size() / 2); capacity < data.size(); capacity += 7)
        capacities.push_back(capacity);
    for (const std::uint32_t capacity : capacities) {
        SCOPED_TRACE(capacity);
        const Unpacked result = Unpack(*device, block, capacity);
        EXPECT_TRUE(result.behindIntact);
        ASSERT_LE(result.written, capacity);
        EXPECT_TRUE(std::equal(result.output.begin(), result.output.begin() + result.written, data.begin()));
    }
}

// The longest sequence without length extensions (14 literals, an 18-byte match) far
// from the block's end, into every section size that ends before, inside or behind it:
// the unpacking stops at the first of its runs that does not fit.
TEST(Lz4UnpackBounds, SectionEndingInsideALongShortSequence) {
    ByteVector block, data;
    AppendLastLiterals(block, data, 40);
    block.insert(block.end(), {1, 0});  // the 40 literals' match: four bytes from one back
    data.insert(data.end(), 4, data.back());
    const std::uint32_t sequenceStart = std::uint32_t(data.size());
    block.push_back(0xEE);
    for (int i = 0; i < 14; ++i) {
        block.push_back(std::uint8_t('a' + i));
        data.push_back(block.back());
    }
    block.insert(block.end(), {20, 0});
    for (int i = 0; i < 18; ++i) data.push_back(data[data.size() - 20]);
    AppendLastLiterals(block, data, 40);
    auto device = DeviceWithFile({});
    for (std::uint32_t capacity = sequenceStart; capacity <= data.size(); ++capacity) {
        SCOPED_TRACE(capacity);
        const Unpacked result = Unpack(*device, block, capacity);
        const std::uint32_t expected = capacity < sequenceStart + 14   ? sequenceStart
                                       : capacity < sequenceStart + 32 ? sequenceStart + 14
                                       : capacity < data.size()        ? sequenceStart + 32
                                                                       : capacity;
        EXPECT_EQ(result.written, expected);
        EXPECT_TRUE(result.behindIntact);
        EXPECT_TRUE(std::equal(result.output.begin(), result.output.begin() + result.written, data.begin()));
    }
}

// Blocks made by liblz4 with a few bytes changed or cut short, each ending on the last
// byte of the external flash, where a read one byte too far faults: whatever they
// claim, the unpacker reads nothing past the block and writes nothing past the section.
TEST(Lz4UnpackBounds, CorruptedLibraryBlocksStayInsideTheBlockAndTheSection) {
    const ByteVector inputs[] = {Text(3000), Fixture("LaunchTarget-code.bin")};
    DeviceSetup setup;
    auto device = MakeDevice(setup);
    const std::uint32_t flashEnd = ExternalFlashBase + setup.externalFlashSize;
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        const ByteVector& data = inputs[i % 2];
        ByteVector block = Compress(data, i % 4 < 2);
        for (unsigned changes = 1 + random() % 4; changes > 0; --changes)
            block[random() % block.size()] = std::uint8_t(random());
        if (i % 3 == 0) block.resize(1 + random() % block.size());
        SCOPED_TRACE(testing::Message() << "block " << i << " of " << block.size() << " bytes");

        std::optional<Unpacked> result;
        EXPECT_NO_THROW(result = Unpack(*device, block, std::uint32_t(data.size()), Destination,
                                        flashEnd - std::uint32_t(block.size())));

        ASSERT_TRUE(result);
        EXPECT_LE(result->written, data.size());
        EXPECT_TRUE(result->behindIntact);
    }
}

TEST(Lz4UnpackBounds, NeverReadsPastTheBlock) {
    // The last sequence claims 200 literal bytes of which the block holds 3; the block
    // ends at the last byte of the external flash, so any read past it faults.
    const std::vector<std::uint8_t> block = {0xF0, 200 - 15, 'a', 'b', 'c'};
    DeviceSetup setup;
    setup.externalFlash.assign(setup.externalFlashSize - block.size(), 0xFF);
    setup.externalFlash.insert(setup.externalFlash.end(), block.begin(), block.end());
    auto device = MakeDevice(setup);
    const std::uint32_t at = ExternalFlashBase + setup.externalFlashSize - std::uint32_t(block.size());
    device->WriteBytes(Destination, std::vector<std::uint8_t>(256, Untouched));

    EXPECT_NO_THROW(device->Call(PayloadSymbol("Lz4Unpack"), {at, std::uint32_t(block.size()), Destination, 256}));

    EXPECT_TRUE(AllEqual(device->ReadBytes(Destination + 3, 253), Untouched));
}

}  // namespace
}  // namespace quillmark::sim::test
