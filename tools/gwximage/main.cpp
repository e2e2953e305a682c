// gwx-image: writes a GWX image for the homebrew menu's launcher.
//
//   gwx-image OUTPUT BOOT_ADDR SECTION...
//
// BOOT_ADDR is the hexadecimal address of the program's vector table; each SECTION is
// stored:DEST:FILE or lz4:DEST:FILE, with DEST the hexadecimal address the file's bytes
// are written to on the device.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

#include "AtomicFile.h"
#include "ExecutableFormats.h"
#include "GwxWriter.h"
#include "HexText.h"
#include "HexArgument.h"
#include "ToolHelp.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: gwx-image OUTPUT BOOT_ADDR {stored|lz4}:DEST:FILE...

Writes a GWX image that the homebrew menu's launcher starts: each section's FILE
is copied to the device address DEST (hexadecimal), then the program starts from
the vector table at BOOT_ADDR (hexadecimal).

  stored:DEST:FILE  the section as it is
  lz4:DEST:FILE     the section packed with LZ4, or stored when packing does not
                    make it smaller

What the menu's launch refuses is refused here: a section that does not lie in
one RAM window (ITCM, DTCM, AXI SRAM, AHB SRAM) clear of the launch stack
(240FFC00-240FFFFF) and the boot mailbox (2001FFF8-2001FFFF), a BOOT_ADDR that
is no multiple of 4, and an image beyond 64 MB, the largest external flash.

Example: gwx-image game.gwx 24000000 lz4:24000000:game.bin
)";

constexpr std::string_view kTool = "gwx-image";

// The largest external flash the menu knows; a larger image could never be read.
constexpr std::uint64_t kLargestImage = 64u << 20;
constexpr std::uint64_t kHeaderSize = 12;
constexpr std::uint64_t kSectionRecordSize = 16;

struct SectionArgument {
    std::string text;  // as given
    bool packed;
    std::uint32_t dest;
    std::string path;
};

// The file's size as the system tells it; 0 for a pipe or device, whose length shows only
// once it is read.
std::uint64_t SizeBeforeReading(const std::string& path) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return error ? 0 : size;
}

// What the menu's launch would refuse of a section that unpacks to `size` bytes at its
// destination, or empty.
std::string RefusedDestination(const SectionArgument& section, std::uint64_t size) {
    if (size <= 0xFFFFFFFF && IsLaunchDestination(section.dest, static_cast<std::uint32_t>(size))) return {};
    return "\"" + section.text + "\" would write " + std::to_string(size) + " bytes at " +
           quillmark::Hex8(section.dest) +
           ", which the menu refuses to launch: a section must lie in one RAM window (ITCM, DTCM, AXI SRAM, AHB "
           "SRAM), clear of the launch stack (240FFC00-240FFFFF) and the boot mailbox (2001FFF8-2001FFFF)";
}

// An image of the stored sizes ends within 64 MB: empty, or the message.
std::string TooLarge(const std::vector<std::uint64_t>& storedSizes) {
    std::uint64_t length = kHeaderSize + kSectionRecordSize * storedSizes.size();
    for (const std::uint64_t size : storedSizes) length += size;
    if (length <= kLargestImage) return {};
    return "the image would take " + std::to_string(length) +
           " bytes, more than 64 MB, the largest external flash the menu knows";
}

int Fail(const std::string& message) {
    std::cerr << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) try {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    if (argc < 4) return UsageError(kTool, "expects OUTPUT, BOOT_ADDR and at least one SECTION");
    std::uint32_t boot_addr;
    if (!ParseHex(argv[2], boot_addr)) return UsageError(kTool, "BOOT_ADDR is not a hexadecimal address");
    // The start routine reads the vector table by words.
    if (boot_addr % 4 != 0) return UsageError(kTool, "BOOT_ADDR is not a multiple of 4, as a vector table's address is");
    std::vector<SectionArgument> arguments;
    for (int i = 3; i < argc; ++i) {
        const std::string sectionText = argv[i];
        const std::size_t first = sectionText.find(':'), second = sectionText.find(':', first + 1);
        std::uint32_t dest;
        if (first == std::string::npos || second == std::string::npos ||
            !ParseHex(sectionText.substr(first + 1, second - first - 1), dest))
            return UsageError(kTool, "\"" + sectionText + "\" is not stored:DEST:FILE or lz4:DEST:FILE");
        const std::string kind = sectionText.substr(0, first);
        if (kind != "stored" && kind != "lz4") return UsageError(kTool, "\"" + kind + "\" is neither stored nor lz4");
        arguments.push_back({sectionText, kind == "lz4", dest, sectionText.substr(second + 1)});
    }
    // Checked before the files are read, so that files of gigabytes are never held in memory;
    // a packed section is stored as it is when packing does not make it smaller.
    std::vector<std::uint64_t> sizes;
    for (const SectionArgument& section : arguments) {
        sizes.push_back(SizeBeforeReading(section.path));
        if (const std::string refused = RefusedDestination(section, sizes.back()); !refused.empty()) return Fail(refused);
    }
    if (const std::string tooLarge = TooLarge(sizes); !tooLarge.empty()) return Fail(tooLarge);

    std::vector<quillmark::gwx::GwxSection> sections;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const SectionArgument& section = arguments[i];
        const std::vector<std::uint8_t> bytes = quillmark::ReadWholeFile(section.path);
        if (const std::string refused = RefusedDestination(section, bytes.size()); !refused.empty()) return Fail(refused);
        sections.push_back(section.packed ? quillmark::gwx::CompressedSection(section.dest, bytes)
                                          : quillmark::gwx::StoredSection(section.dest, bytes));
        sizes[i] = sections.back().Stored.size();
        if (const std::string tooLarge = TooLarge(sizes); !tooLarge.empty()) return Fail(tooLarge);
    }
    const std::vector<std::uint8_t> image = quillmark::gwx::BuildGwxImage(boot_addr, sections);
    // What the launcher checks before it starts the image, over the image's own bytes.
    if (!GwxFitsMemory(image.data(), static_cast<std::uint32_t>(image.size())))
        return Fail("the image holds a section that the menu refuses to launch");
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], image);
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
