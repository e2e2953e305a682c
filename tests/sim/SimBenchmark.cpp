// The payload's size and emulated instruction counts of its start-up, launches and menu
// drawing in the device model, each beside its figure before the payload was made fast
// and small, and its target where it has one. Every run counts the breaches of the
// model's rules instead of ending at the first: unaligned accesses of the payload's code
// and bytes that a reset loses from a RAM block's ECC buffer. It prints the figures and
// fails (exit status 1) when one passes its target; ctest runs it for that.
//
//   sim_benchmark
#include <cstdio>
#include <optional>
#include <random>

#include "AtomicFile.h"

#include "FileSystemImage.h"
#include "GwxWriter.h"
#include "MenuSession.h"
#include "SimTestSupport.h"
#include "StackWalk.h"

using namespace quillmark::sim;
using namespace quillmark::sim::test;

namespace {

constexpr std::uint32_t ImageAddress = 0x90010000;
constexpr std::uint32_t SectionSize = 0x10000;

// Breaches of the model's rules over every device the benchmark runs.
struct Breaches {
    std::uint64_t unaligned = 0, lostAtReset = 0;
} breaches;

void Tally(Device& device) {
    breaches.unaligned += device.UnalignedAccesses();
    breaches.lostAtReset += device.BytesLostAtReset();
}

std::unique_ptr<Device> CountingDevice(const DeviceSetup& setup) {
    auto device = MakeDevice(setup);
    device->CountRuleBreaches();
    return device;
}

// The first SectionSize bytes of the C library's code for this core.
std::vector<std::uint8_t> CortexM7Code() {
    std::vector<std::uint8_t> code = quillmark::ReadWholeFile(QUILLMARK_LIBRARY_CODE);
    if (code.size() < SectionSize) throw std::runtime_error("the library code is shorter than a section");
    code.resize(SectionSize);
    return code;
}

std::vector<std::uint8_t> CompressibleBytes(std::size_t size) {
    const std::string words = "homebrew menu launcher flash external internal system info memory viewer ";
    std::mt19937 random(5);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) {
        const std::size_t at = random() % (words.size() - 12);
        bytes.insert(bytes.end(), words.begin() + at, words.begin() + at + 3 + random() % 9);
    }
    bytes.resize(size);
    return bytes;
}

// Instructions from the launch call to the first instruction of the started program.
std::uint64_t LaunchInstructions(const std::vector<quillmark::gwx::GwxSection>& sections) {
    DeviceSetup setup;
    setup.externalFlashSize = 0x200000;
    setup.externalFlash.assign(ImageAddress - ExternalFlashBase, 0xFF);
    const std::vector<std::uint8_t> image = quillmark::gwx::BuildGwxImage(FlashBank2.base, sections);
    setup.externalFlash.insert(setup.externalFlash.end(), image.begin(), image.end());
    auto device = CountingDevice(setup);
    const TinyProgram program = PlaceTinyProgram(*device, FlashBank2.base, 0x20010000);
    device->AddStopAddress(program.entry);
    const std::uint64_t instructions =
        device->Call(PayloadSymbol("LaunchGwx"), {ImageAddress}, 1'000'000'000).instructions;
    Tally(*device);
    return instructions;
}

// Instructions the run takes for `polls` polls holding `buttons` (0: none), with the
// number of presents among them.
struct Stretch {
    std::uint64_t instructions;
    unsigned presents;
};

Stretch Measure(MenuSession& session, std::uint16_t buttons, unsigned polls) {
    Device& device = session.Model();
    const std::uint64_t before = device.Core().Instructions();
    const unsigned reloads = device.Display().Reloads();
    if (buttons)
        session.Click(buttons);
    else
        session.Hold(0, polls);
    return {device.Core().Instructions() - before, device.Display().Reloads() - reloads};
}

struct MenuFigures {
    double idlePoll, listRedraw, present, infoRedraw;
};

MenuFigures MeasureMenu() {
    std::vector<quillmark::fsimage::FileEntry> files;
    for (int i = 0; i < 20; ++i) files.push_back({"program" + std::to_string(i) + ".elf", {0}});
    const auto area = quillmark::fsimage::BuildFileSystemImage(files);
    DeviceSetup setup;
    setup.externalFlash = area.bytes;
    setup.rows.FileSystems[0] = quillmark::FileSystemRow{ExternalFlashBase, 0x100000};
    MenuSession session(setup);
    session.Model().CountRuleBreaches();
    session.Open();
    session.Click(KeySelect);  // the launcher, 20 entries

    // A click is three polls; moving from row 16 to entry 17 scrolls: a full redraw.
    const double idle_poll = double(Measure(session, 0, 30).instructions) / 30;
    for (int i = 0; i < 16; ++i) session.Click(KeyDown);
    const Stretch scroll = Measure(session, KeyDown, 3);

    // One present: from selecting the data cache for cleaning to the end of the reload wait.
    Device& device = session.Model();
    device.TraceRegisterAccesses(true);
    session.Click(KeyDown);
    std::uint64_t clean_start = 0, reload_end = 0;
    for (const auto& access : device.RegisterAccesses()) {
        if (access.write && access.address == SystemControl::SCB_CSSELR) clean_start = access.instructions;
        if (!access.write && access.address == Ltdc::LTDC_SRCR) reload_end = access.instructions;
    }
    device.TraceRegisterAccesses(false);

    // SYSTEM INFO redraws once a second; polls between redraws only read the clock and battery.
    session.Click(KeyBack);
    session.Click(KeyDown);
    session.Click(KeySelect);
    constexpr unsigned StretchPolls = 5;
    std::uint64_t quiet_instructions = 0, busy_instructions = 0;
    unsigned quiet_polls = 0, busy_polls = 0, redraws = 0;
    for (int i = 0; i < 40; ++i) {
        const Stretch stretch = Measure(session, 0, StretchPolls);
        if (stretch.presents == 0) {
            quiet_instructions += stretch.instructions;
            quiet_polls += StretchPolls;
        } else {
            busy_instructions += stretch.instructions;
            busy_polls += StretchPolls;
            redraws += stretch.presents;
        }
    }
    const double info_poll = quiet_polls ? double(quiet_instructions) / quiet_polls : 0;
    const double info_redraw = redraws ? (double(busy_instructions) - info_poll * busy_polls) / redraws : 0;

    session.Click(KeyBack);
    session.Click(KeyBack);  // the menu gives the display back
    Tally(device);
    return {idle_poll, double(scroll.instructions) - 3 * idle_poll, double(reload_end - clean_start), info_redraw};
}

// Instructions from entering the trigger hook with no button held to the stock service
// routine it continues into.
std::uint64_t IdleTriggerCheck() {
    auto device = CountingDevice({});
    device->AddStopAddress(stock::Service);
    const std::uint64_t instructions = device->Call(PayloadSymbol("MenuTriggerHook")).instructions;
    Tally(*device);
    return instructions;
}

struct Figure {
    const char* name;
    std::optional<double> before;  // the figure before the payload was made fast and small
    double now;
    std::optional<double> target;  // at most
    int decimals = 0;
};

// Prints the figures; returns how many are above their target.
int PrintTable(const std::vector<Figure>& figures) {
    int above = 0;
    std::printf("%-46s %10s %10s %10s\n", "", "before", "now", "target");
    for (const Figure& figure : figures) {
        const char* format = figure.decimals ? "%10.2f" : "%10.0f";
        std::printf("%-46s ", figure.name);
        if (figure.before)
            std::printf(format, *figure.before);
        else
            std::printf("%10s", "-");
        std::printf(" ");
        std::printf(format, figure.now);
        if (figure.target) {
            std::printf(" ");
            std::printf(format, *figure.target);
            const bool is_above = figure.now > *figure.target;
            std::printf("%s", is_above ? "  ABOVE TARGET" : "");
            above += is_above;
        }
        std::printf("\n");
    }
    return above;
}

}  // namespace

int main() try {
    auto device = CountingDevice({.stockRunning = false});
    const std::uint64_t reset = device->ResetAndRun().instructions;
    Tally(*device);

    const std::vector<std::uint8_t> text = CompressibleBytes(SectionSize);
    const std::vector<std::uint8_t> code = CortexM7Code();
    const std::uint64_t empty = LaunchInstructions({});
    const std::uint64_t stored = LaunchInstructions({quillmark::gwx::StoredSection(0x24000000, code)});
    const auto packed_text = quillmark::gwx::CompressedSection(0x24000000, text);
    const auto packed_code = quillmark::gwx::CompressedSection(0x24000000, code);
    const std::uint64_t text_launch = LaunchInstructions({packed_text});
    const std::uint64_t code_launch = LaunchInstructions({packed_code});
    const MenuFigures menu = MeasureMenu();
    const std::uint32_t stack_use = DeepestStackUse(StackUseOverEveryScreenAndLaunch());
    auto symbol = [](const char* name) { return double(PayloadSymbol(name)); };
    const double zero_ram = double(PayloadSymbol("PayloadZeroRamEnd") - PayloadSymbol("PayloadZeroRamStart"));

    std::printf(
        "GWX sections of %u bytes: the C library's Cortex-M7 code (its LZ4 block holds %zu bytes) and\n"
        "text (%zu bytes packed).\n\n",
        SectionSize, packed_code.Stored.size(), packed_text.Stored.size());
    const int above = PrintTable({
        {"payload image (bytes)", 8376, symbol("PayloadImageSize"), symbol("PayloadImageBudget")},
        {"zero-filled RAM block used (bytes)", 2888, symbol("PayloadZeroRamUsed"), zero_ram},
        {"kept RAM block used (bytes)", 21, symbol("PayloadKeptRamUsed"), symbol("PayloadKeptRamSize")},
        {"reset to the stock reset handler (instr.)", 8, double(reset), 8},
        {"idle trigger check to the stock service", 15, double(IdleTriggerCheck()), 16},
        {"GWX launch without sections (instr.)", 5587, double(empty), {}},
        {"GWX stored section (instr. per byte)", 6.00, double(stored - empty) / SectionSize, 1.0, 2},
        {"GWX LZ4 section of code (instr. per out byte)", {}, double(code_launch - empty) / SectionSize, 4.0, 2},
        {"GWX LZ4 section of text (instr. per out byte)", 10.94, double(text_launch - empty) / SectionSize, {}, 2},
        {"menu poll without drawing (launcher)", 181, menu.idlePoll, {}},
        {"list redraw of 17 rows with present", 524408, menu.listRedraw, 150000},
        {"present (cache clean and reload)", 2727, menu.present, {}},
        {"SYSTEM INFO redraw with present", 527064, menu.infoRedraw, {}},
        {"caller's stack, all screens and launches (B)", 328, double(stack_use), 399},
        {"unaligned accesses of the payload's code", {}, double(breaches.unaligned), 0},
        {"bytes lost from ECC buffers at a reset", {}, double(breaches.lostAtReset), 0},
    });
    if (above) std::fprintf(stderr, "%d figure(s) above target\n", above);
    return above ? 1 : 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
