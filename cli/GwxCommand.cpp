// quillmark-cli gwx build OUTPUT ELF [--stored]
// quillmark-cli gwx build OUTPUT BOOT_ADDR {stored|lz4}:DEST:FILE...
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "Error.h"
#include "GwxWriter.h"
#include "HexArgument.h"
#include "LaunchableFile.h"

namespace quillmark::cli {
namespace {

std::vector<std::uint8_t> ImageOfElf(const std::string& path, bool packed) {
    const std::vector<std::uint8_t> elf = ReadWholeFile(path);
    if (const std::string problem = fsimage::ElfProblem(elf); !problem.empty())
        throw Error("\"" + path + "\" " + problem);
    return gwx::GwxImageOfElf(elf, packed);
}

int RunGwx(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {}, {"stored"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    const std::vector<std::string>& positionals = commandLine.Positionals;
    if (positionals.empty() || positionals[0] != "build") return ReportUsageError(self, "expects build", context);
    if (positionals.size() < 3)
        return ReportUsageError(self, "gwx build expects OUTPUT and an ELF file or BOOT_ADDR", context);
    const bool stored = commandLine.Flags.count("stored") != 0;
    std::vector<std::uint8_t> image;
    // A hexadecimal number is a boot address; anything else names an ELF file.
    std::uint32_t bootAddr;
    if (!ParseHex(positionals[2], bootAddr)) {
        if (positionals.size() != 3) return ReportUsageError(self, "gwx build takes one ELF file", context);
        image = ImageOfElf(positionals[2], !stored);
    } else {
        if (stored)
            return ReportUsageError(self, "--stored belongs to an ELF file; name each section stored or lz4", context);
        if (positionals.size() < 4) return ReportUsageError(self, "gwx build expects at least one SECTION", context);
        // The start routine reads the vector table by words.
        if (bootAddr % 4 != 0)
            return ReportUsageError(self, "BOOT_ADDR is not a multiple of 4, as a vector table's address is", context);
        std::vector<gwx::SectionArgument> sections(positionals.size() - 3);
        for (std::size_t i = 3; i < positionals.size(); ++i) {
            std::string problem;
            if (!gwx::ParseSectionArgument(positionals[i], sections[i - 3], problem))
                return ReportUsageError(self, problem, context);
        }
        image = gwx::ReadGwxImage(bootAddr, sections);
    }
    WriteFileAtomicallyOrInPlace(positionals[1], image);
    context.Out << "wrote " << positionals[1] << ": " << image.size() << " bytes\n";
    return kExitSuccess;
}

}  // namespace

extern const CliCommand GwxCommand{
    "gwx",
    "Build a GWX image for the launcher from an ELF file or raw sections",
    R"(Usage: quillmark-cli gwx build OUTPUT ELF [--stored]
       quillmark-cli gwx build OUTPUT BOOT_ADDR {stored|lz4}:DEST:FILE...

Writes OUTPUT, a GWX image that the homebrew menu's launcher starts.

From an ELF file, the image holds its loadable segments, packed with LZ4 (each
stored as it is when packing does not make it smaller; --stored stores all),
and starts from the vector table at 24000000, as the ELF file would. The ELF
file must pass the checks of "fs build".

From raw sections, each section's FILE is copied to the device address DEST
(hexadecimal), stored as it is or packed with LZ4, and the program starts from
the vector table at BOOT_ADDR (hexadecimal, a multiple of 4).

What the menu's launch refuses is refused here: a section that does not lie in
one RAM window (ITCM, DTCM, AXI SRAM, AHB SRAM) clear of the launch stack
(240FFC00-240FFFFF) and the boot mailbox (2001FFF8-2001FFFF), and an image beyond
64 MB, the largest external flash the menu knows.

Example: quillmark-cli gwx build hello.gwx build/examples/hello/hello.elf
)",
    RunGwx,
};

}  // namespace quillmark::cli
