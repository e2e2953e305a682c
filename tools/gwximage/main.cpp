// gwx-image: writes a GWX image for the homebrew menu's launcher.
//
//   gwx-image OUTPUT BOOT_ADDR SECTION...
//
// BOOT_ADDR is the hexadecimal address of the program's vector table; each SECTION is
// stored:DEST:FILE or lz4:DEST:FILE, with DEST the hexadecimal address the file's bytes
// are written to on the device.
#include <cstdint>
#include <iostream>
#include <string>

#include "AtomicFile.h"
#include "GwxWriter.h"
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

}  // namespace

int main(int argc, char** argv) try {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    if (argc < 4) return UsageError(kTool, "expects OUTPUT, BOOT_ADDR and at least one SECTION");
    std::uint32_t boot_addr;
    if (!ParseHex(argv[2], boot_addr)) return UsageError(kTool, "BOOT_ADDR is not a hexadecimal address");
    // The start routine reads the vector table by words.
    if (boot_addr % 4 != 0)
        return UsageError(kTool, "BOOT_ADDR is not a multiple of 4, as a vector table's address is");
    std::vector<quillmark::gwx::SectionArgument> sections(argc - 3);
    for (int i = 3; i < argc; ++i) {
        std::string problem;
        if (!quillmark::gwx::ParseSectionArgument(argv[i], sections[i - 3], problem)) return UsageError(kTool, problem);
    }
    const std::vector<std::uint8_t> image = quillmark::gwx::ReadGwxImage(boot_addr, sections);
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], image);
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
