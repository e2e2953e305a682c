// quillmark-cli info IMAGE
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "ImageInspector.h"
#include "ImageReport.h"

namespace quillmark::cli {
namespace {

int RunInfo(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects one IMAGE", context);

    const std::string& path = commandLine.Positionals[0];
    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    const std::string facts = ImageFacts(image);
    switch (ClassifyImage(image)) {
        case ImageKind::Stock:
            context.Out << path << ": the known stock image (" << facts << ")\n";
            break;
        case ImageKind::Patched:
            context.Out << path << ": a patched image (" << facts << ")\n";
            PrintMenuRows(context.Out, image);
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
