// quillmark-cli info IMAGE
#include <iomanip>

#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "Crc32.h"
#include "FieldParsers.h"
#include "HexText.h"
#include "ImageInspector.h"

namespace quillmark::cli {
namespace {

// The SYSTEM INFO page of the menu shows at most this many characters of a name.
constexpr std::size_t kShownNameLength = 21;

// Sizes as the SYSTEM INFO page words them: whole megabytes when exact, else kilobytes
// rounded up (counted without the page's 32-bit overflow near 4 GB).
std::string FileSystemText(const FileSystemEntry& entry) {
    if (entry.Addr == 0) return "-";
    if (entry.Size > 0xFFFFF && entry.Size % 0x100000 == 0)
        return Hex8(entry.Addr) + " # " + std::to_string(entry.Size >> 20) + " MB";
    return Hex8(entry.Addr) + " # " + std::to_string((std::uint64_t{entry.Size} + 0x3FF) >> 10) + " KB";
}

// A byte the menu has no glyph for shows as a blank, as on the device.
std::string Printable(std::string text) {
    for (char& c : text)
        if (c < 0x20 || c > 0x7E) c = ' ';
    return text;
}

std::string FirmwareText(const FirmwareEntry& entry, std::span<const std::uint8_t> image) {
    if (entry.Addr == 0) return "-";
    std::string name = "?";
    if (IsFirmwareAddr(entry.NameAddr)) {
        const auto text = ReadImageText(image, entry.NameAddr, kShownNameLength);
        if (text && !text->empty()) name = Printable(*text);
    }
    return Hex8(entry.Addr) + " # " + name;
}

void PrintRow(std::ostream& out, const std::string& label, const std::string& value) {
    out << std::left << std::setw(19) << label << value << '\n';
}

void PrintRows(std::ostream& out, std::span<const std::uint8_t> image) {
    const MenuConfig config = ReadMenuConfig(image);
    for (std::size_t i = 0; i < config.FileSystems.size(); ++i)
        PrintRow(out, "FILE SYSTEM " + std::to_string(i + 1), FileSystemText(config.FileSystems[i]));
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i)
        PrintRow(out, "FIRMWARE " + std::to_string(i + 1), FirmwareText(config.Firmwares[i], image));
}

int RunInfo(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects one IMAGE", context);

    const std::string& path = commandLine.Positionals[0];
    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    const std::string facts = std::to_string(image.size()) + " bytes, CRC-32 " + Hex8(StreamCrc32(image));
    switch (ClassifyImage(image)) {
        case ImageKind::Stock:
            context.Out << path << ": the known stock image (" << facts << ")\n";
            break;
        case ImageKind::Patched:
            context.Out << path << ": a patched image (" << facts << ")\n";
            PrintRows(context.Out, image);
            break;
        case ImageKind::Unknown:
            context.Out << path << ": an unknown image, neither the stock image nor a patched one (" << facts << ")\n";
            break;
    }
    return kExitSuccess;
}

}  // namespace

extern const CliCommand InfoCommand{
    "info",
    "Tell whether an image is the stock image or a patched one, and list its rows",
    R"(Usage: quillmark-cli info IMAGE

Tells whether IMAGE is the known stock image, a patched image or an unknown one.
For a patched image it lists the file system and firmware rows of the homebrew
menu the way its SYSTEM INFO page shows them: "-" for an empty row, the address
with the size in MB or KB, the address with the first 21 characters of the name
("?" when the row has no readable name).

The exit status is 0 for any image that can be read, 1 when it cannot be read.
)",
    RunInfo,
};

}  // namespace quillmark::cli
