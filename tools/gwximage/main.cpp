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

namespace {

int Usage() {
    std::cerr << "usage: gwx-image OUTPUT BOOT_ADDR {stored|lz4}:DEST:FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc < 4) return Usage();
    std::uint32_t boot_addr;
    if (!ParseHex(argv[2], boot_addr)) return Usage();
    std::vector<quillmark::gwx::GwxSection> sections;
    for (int i = 3; i < argc; ++i) {
        const std::string sectionText = argv[i];
        const std::size_t first = sectionText.find(':'), second = sectionText.find(':', first + 1);
        std::uint32_t dest;
        if (first == std::string::npos || second == std::string::npos ||
            !ParseHex(sectionText.substr(first + 1, second - first - 1), dest))
            return Usage();
        const std::string kind = sectionText.substr(0, first);
        const std::vector<std::uint8_t> bytes = quillmark::ReadWholeFile(sectionText.substr(second + 1));
        if (kind == "stored")
            sections.push_back(quillmark::gwx::StoredSection(dest, bytes));
        else if (kind == "lz4")
            sections.push_back(quillmark::gwx::CompressedSection(dest, bytes));
        else
            return Usage();
    }
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], quillmark::gwx::BuildGwxImage(boot_addr, sections));
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
