// fs-image: writes a file system area of FILE records for the homebrew menu's launcher.
//
//   fs-image OUTPUT [--at OFFSET] [NAME=]FILE...
//
// Each FILE is stored under NAME, or under its own file name. OFFSET (hexadecimal,
// default 0) places the area that far into OUTPUT, erased (0xFF) before it: with 100000
// the output is an external flash image whose area lies at 90100000 on the device.
// Unlike "quillmark-cli fs build" it stores any file under any name, so that tests can
// build areas the launcher must pass over.
#include <iostream>
#include <string>

#include "AtomicFile.h"
#include "FileSystemImage.h"
#include "HexArgument.h"
#include "ToolHelp.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: fs-image OUTPUT [--at OFFSET] [NAME=]FILE...

Writes a file system area that the homebrew menu's launcher lists: one FILE record
for each FILE, stored under NAME or else under the file's own name. The launcher
lists the names that end in .elf or .gwx; a "~" in a name splits it into a part
shown on the left and a part shown on the right of the row.

  --at OFFSET  puts the area OFFSET bytes (hexadecimal) into OUTPUT, erased (FF)
               before it: with 100000, OUTPUT is an external flash image whose
               area lies at 90100000 on the device, where file system 1 points
               by default

An area that would end beyond 64 MB, the largest external flash the menu knows,
is refused before the files are read.

Example: fs-image ext.bin --at 100000 "Doom~doom.elf=build/doom.elf" retro-go.gwx
)";

constexpr std::string_view kTool = "fs-image";

}  // namespace

int main(int argc, char** argv) try {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    if (argc < 3) return UsageError(kTool, "expects OUTPUT and at least one FILE");
    int next = 2;
    std::uint32_t offset = 0;
    if (std::string(argv[next]) == "--at") {
        if (argc < 4 || !ParseHex(argv[next + 1], offset)) return UsageError(kTool, "--at needs a hexadecimal OFFSET");
        if (argc < 5) return UsageError(kTool, "expects at least one FILE");
        next += 2;
    }
    std::vector<quillmark::fsimage::FileArgument> arguments;
    for (; next < argc; ++next) arguments.push_back(quillmark::fsimage::ParseFileArgument(argv[next]));
    const std::vector<std::uint8_t> area =
        quillmark::fsimage::BuildFileSystemImage(quillmark::fsimage::ReadAreaFiles(arguments, offset)).bytes;
    std::vector<std::uint8_t> output(std::size_t{offset} + area.size(), 0xFF);  // erased before the area
    std::copy(area.begin(), area.end(), output.begin() + offset);
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], output);
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
