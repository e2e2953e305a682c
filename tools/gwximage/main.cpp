// gwx-image: writes a GWX image for the homebrew menu's launcher.
//
//   gwx-image OUTPUT BOOT_ADDR SECTION...
//
// BOOT_ADDR is the hexadecimal address of the program's vector table; each SECTION is
// stored:DEST:FILE or lz4:DEST:FILE, with DEST the hexadecimal address the file's bytes
// are written to on the device.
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

Example: gwx-image game.gwx 24000000 lz4:24000000:game.bin
)";

constexpr std::string_view kTool = "gwx-image";

}  // namespace

// OUTPUT is written only after every section has been parsed, read and packed, so a bad argument
// or an unreadable file leaves it untouched. The handler around the whole function turns
// exceptions from those steps into a message and exit code 1.
int main(int argc, char** argv) try {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    // The program name counts too, so 4 guarantees that the loop below sees at least one section.
    if (argc < 4) return UsageError(kTool, "expects OUTPUT, BOOT_ADDR and at least one SECTION");
    std::uint32_t boot_addr;
    if (!ParseHex(argv[2], boot_addr)) return UsageError(kTool, "BOOT_ADDR is not a hexadecimal address");
    std::vector<quillmark::gwx::GwxSection> sections;
    for (int i = 3; i < argc; ++i) {
        const std::string sectionText = argv[i];
        // Only the first two colons split the text, so FILE may contain more: in
        // lz4:24000000:C:\game.bin they are at 3 and 12, DEST is the 8 characters between them and
        // the path keeps its drive letter.
        const std::size_t first = sectionText.find(':'), second = sectionText.find(':', first + 1);
        std::uint32_t dest;
        // The order matters: DEST is cut out only once both colons are known to exist, and dest
        // has no value until it is parsed.
        if (first == std::string::npos || second == std::string::npos ||
            !ParseHex(sectionText.substr(first + 1, second - first - 1), dest))
            return UsageError(kTool, "\"" + sectionText + "\" is not stored:DEST:FILE or lz4:DEST:FILE");
        const std::string kind = sectionText.substr(0, first);
        // Checked before the file is read; past this line, anything that is not stored must be
        // lz4.
        if (kind != "stored" && kind != "lz4") return UsageError(kTool, "\"" + kind + "\" is neither stored nor lz4");
        const std::vector<std::uint8_t> bytes = quillmark::ReadWholeFile(sectionText.substr(second + 1));
        sections.push_back(kind == "stored" ? quillmark::gwx::StoredSection(dest, bytes)
                                            : quillmark::gwx::CompressedSection(dest, bytes));
    }
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], quillmark::gwx::BuildGwxImage(boot_addr, sections));
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
