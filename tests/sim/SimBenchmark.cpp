// Emulated instruction counts of the payload's start-up, launches and menu drawing in the
// device model. Not a test: it prints the figures.
//
//   sim_benchmark
#include <cstdio>
#include <random>

#include "FileSystemImage.h"
#include "GwxWriter.h"
#include "MenuSession.h"
#include "SimTestSupport.h"

using namespace quillmark::sim;
using namespace quillmark::sim::test;

namespace {

constexpr std::uint32_t ImageAddress = 0x90010000;
constexpr std::uint32_t SectionSize = 0x10000;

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
    setup.external_flash_size = 0x200000;
    setup.external_flash.assign(ImageAddress - ExternalFlashBase, 0xFF);
    const std::vector<std::uint8_t> image = quillmark::gwx::BuildGwxImage(FlashBank2.base, sections);
    setup.external_flash.insert(setup.external_flash.end(), image.begin(), image.end());
    auto device = MakeDevice(setup);
    const TinyProgram program = PlaceTinyProgram(*device, FlashBank2.base, 0x20010000);
    device->AddStopAddress(program.entry);
    return device->Call(PayloadSymbol("LaunchGwx"), {ImageAddress}, 1'000'000'000).instructions;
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

void MenuFigures() {
    std::vector<quillmark::fsimage::FileEntry> files;
    for (int i = 0; i < 20; ++i) files.push_back({"program" + std::to_string(i) + ".elf", {0}});
    const auto area = quillmark::fsimage::BuildFileSystemImage(files);
    DeviceSetup setup;
    setup.external_flash = area.bytes;
    setup.rows.FileSystems[0] = quillmark::FileSystemRow{ExternalFlashBase, 0x100000};
    MenuSession session(setup);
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

    std::printf("menu poll without drawing (launcher):  %.0f instructions\n", idle_poll);
    std::printf("list redraw of 17 rows with present:  %.0f instructions\n", double(scroll.instructions) - 3 * idle_poll);
    std::printf("present (cache clean and reload):      %llu instructions\n",
                (unsigned long long)(reload_end - clean_start));
    std::printf("SYSTEM INFO redraw with present:       %.0f instructions\n", info_redraw);
}

}  // namespace

int main() try {
    auto device = MakeDevice({.stock_running = false});
    const std::uint64_t reset = device->ResetAndRun().instructions;

    const std::vector<std::uint8_t> bytes = CompressibleBytes(SectionSize);
    const std::uint64_t empty = LaunchInstructions({});
    const std::uint64_t stored = LaunchInstructions({quillmark::gwx::StoredSection(0x24000000, bytes)});
    const auto packed_section = quillmark::gwx::CompressedSection(0x24000000, bytes);
    const std::uint64_t packed = LaunchInstructions({packed_section});

    std::printf("reset to the stock reset handler:      %llu instructions\n", (unsigned long long)reset);
    std::printf("GWX launch without sections:           %llu instructions (quiesce, mailbox, reset)\n",
                (unsigned long long)empty);
    std::printf("GWX stored section of %u bytes:     %.2f instructions per output byte\n", SectionSize,
                double(stored - empty) / SectionSize);
    std::printf("GWX LZ4 section of %u bytes (%zu packed): %.2f instructions per output byte\n", SectionSize,
                packed_section.Stored.size(), double(packed - empty) / SectionSize);
    MenuFigures();
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
