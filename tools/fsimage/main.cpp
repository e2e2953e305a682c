// fs-image: writes a file system area of FILE records for the homebrew menu's launcher.
//
//   fs-image OUTPUT [--at OFFSET] [NAME=]FILE...
//
// Each FILE is stored under NAME, or under its own file name. OFFSET (hexadecimal,
// default 0) places the area that far into OUTPUT, erased (0xFF) before it: with 100000
// the output is an external flash image whose area lies at 90100000 on the device.
#include <filesystem>
#include <span>
#include <iostream>
#include <string>

#include "AtomicFile.h"
#include "FileSystemImage.h"
#include "HexArgument.h"
#include "ToolHelp.h"

namespace {

// The largest external flash the menu knows; an area placed further out could never be read.
constexpr std::size_t kLargestOutput = 0x4000000;  // 64 MB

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

struct FileArgument {
    std::string name;
    std::string path;
};

FileArgument ParseFileArgument(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string path = equals == std::string::npos ? argument : argument.substr(equals + 1);
    const std::string name =
        equals == std::string::npos ? std::filesystem::path(path).filename().string() : argument.substr(0, equals);
    return {name, path};
}

// The file's size as the system tells it; 0 for a pipe or device, whose length shows only
// once it is read.
std::uint64_t SizeBeforeReading(const std::string& path) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return error ? 0 : size;
}

// The area from OFFSET on ends within 64 MB; otherwise the message, printed, and false.
bool FitsTheLargestFlash(std::uint32_t offset, std::span<const quillmark::fsimage::FileShape> files) {
    if (offset + quillmark::fsimage::FileSystemAreaLength(files) <= kLargestOutput) return true;
    std::cerr << "the area would end beyond 64 MB, the largest external flash the menu knows\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) try {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    if (argc < 3) return UsageError(kTool, "expects OUTPUT and at least one FILE");
    int next = 2;
    std::uint32_t offset = 0;
    if (std::string(argv[next]) == "--at") {
        if (argc < 4 || !ParseHex(argv[next + 1], offset))
            return UsageError(kTool, "--at needs a hexadecimal OFFSET");
        if (argc < 5) return UsageError(kTool, "expects at least one FILE");
        next += 2;
    }
    std::vector<FileArgument> arguments;
    std::vector<quillmark::fsimage::FileShape> shapes;
    for (; next < argc; ++next) {
        arguments.push_back(ParseFileArgument(argv[next]));
        shapes.push_back({arguments.back().name, SizeBeforeReading(arguments.back().path)});
    }
    // Checked before the files are read, so that files of gigabytes are never held in memory,
    // and again with the lengths read.
    if (!FitsTheLargestFlash(offset, shapes)) return 1;
    std::vector<quillmark::fsimage::FileEntry> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        files.push_back({arguments[i].name, quillmark::ReadWholeFile(arguments[i].path)});
        shapes[i].size = files.back().contents.size();
        if (!FitsTheLargestFlash(offset, shapes)) return 1;
    }
    const std::vector<std::uint8_t> area = quillmark::fsimage::BuildFileSystemImage(files).bytes;
    std::vector<std::uint8_t> output(std::size_t{offset} + area.size(), 0xFF);  // erased before the area
    std::copy(area.begin(), area.end(), output.begin() + offset);
    quillmark::WriteFileAtomicallyOrInPlace(argv[1], output);
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
