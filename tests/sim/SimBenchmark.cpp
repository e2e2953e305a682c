// Emulated instruction counts of the payload's start-up and launch paths in the device
// model. Not a test: it prints the figures.
//
//   sim_benchmark
#include <cstdio>
#include <random>

#include "GwxWriter.h"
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
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
