// quillmark-cli info IMAGE [--format text|json]
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "ImageReport.h"

namespace quillmark::cli {
namespace {

int RunInfo(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {"format"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects one IMAGE", context);
    const std::string formatName = OptionOf(commandLine, "format", "text");
    if (formatName != "text" && formatName != "json")
        return ReportUsageError(self, "unknown format \"" + formatName + "\"", context);

    const std::string& path = commandLine.Positionals[0];
    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    if (formatName == "json")
        PrintInfoJson(context.Out, path, image);
    else
        PrintInfoText(context.Out, path, image);
    return kExitSuccess;
}

}  // namespace

extern const CliCommand InfoCommand{
    "info",
    "Tell what an image is: stock, patched (with its rows and flash map) or what else",
    R"(Usage: quillmark-cli info IMAGE [--format text|json]

Tells what IMAGE most likely is, from its bytes alone:
  the known stock image;
  a patched image (exactly 131072 bytes: the stock firmware with every patch
    word and this version's homebrew menu): then it lists the file system and
    firmware rows of the homebrew menu the way its SYSTEM INFO page shows them
    ("-" for an empty row, the address with the size in MB or KB, the address
    with the first 21 characters of the name, "?" when the row has no readable
    name), and the flash map: internal flash bank 1 (stock firmware, homebrew
    menu, names, the rest of the image), internal flash bank 2 and the external
    flash, each with its file system areas, its firmware rows (with the room up
    to the next area) and the free space between them, followed by a warning
    for each area that collides with another, holds a firmware row, covers the
    stock firmware or the menu, or runs past the end of its memory;
  a cut patched image, a damaged patched image (a patch word missing, another
    homebrew menu, or a stretch of the stock firmware erased or overwritten),
    a dump of more than a patched image, a dump of more than the stock image
    (the stock image followed by erased flash), a failed read (too short, not
    whole kilobytes, stopped early, or long stretches of one repeated byte or
    word), a different or damaged image (a plausible vector table under another
    CRC-32) or an unknown image: each with a line of advice.

  --format FORMAT   text (the default) or json, the same facts for scripts

The exit status is 0 for any image that can be read, 1 when it cannot be read.
)",
    RunInfo,
};

}  // namespace quillmark::cli
