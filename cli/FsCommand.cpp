// quillmark-cli fs build OUTPUT [NAME=]FILE...
// quillmark-cli fs list AREA [--at ADDRESS]
#include "AreaChain.h"
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "Error.h"
#include "FieldParsers.h"
#include "FileSystemImage.h"
#include "HexText.h"
#include "LaunchableFile.h"

namespace quillmark::cli {
namespace {

using fsimage::FileArgument;

// File system 2's default address: the second bank of the internal flash.
constexpr std::uint32_t kDefaultAreaAddress = 0x08100000;

int RunBuild(const CliCommand& self, const std::vector<std::string>& positionals, CliContext& context) {
    if (positionals.size() < 3) return ReportUsageError(self, "fs build expects OUTPUT and at least one FILE", context);
    std::vector<FileArgument> files;
    for (std::size_t i = 2; i < positionals.size(); ++i) {
        files.push_back(fsimage::ParseFileArgument(positionals[i]));
        if (const std::string problem = fsimage::NameProblem(files.back().name); !problem.empty()) throw Error(problem);
    }
    const std::vector<fsimage::FileEntry> entries = fsimage::ReadAreaFiles(files, 0);
    for (const fsimage::FileEntry& entry : entries) {
        if (const std::string problem = fsimage::ContentsProblem(entry.name, entry.contents); !problem.empty())
            throw Error(problem);
        if (const std::string missing = fsimage::CharactersWithoutGlyph(entry.name); !missing.empty())
            context.Err << "warning: the menu's font has no picture of \"" << missing << "\" in \"" << entry.name
                        << "\"; the launcher's row leaves it out\n";
    }
    const std::vector<std::uint8_t> area = fsimage::BuildFileSystemImage(entries).bytes;
    WriteFileAtomicallyOrInPlace(positionals[1], area);
    context.Out << "wrote " << positionals[1] << ": " << entries.size() << (entries.size() == 1 ? " file" : " files")
                << " in " << area.size() << " bytes\n";
    return kExitSuccess;
}

int RunList(const CliCommand& self, const std::vector<std::string>& positionals, const CommandLine& commandLine,
            CliContext& context) {
    if (positionals.size() != 2) return ReportUsageError(self, "fs list expects AREA", context);
    std::uint32_t address = kDefaultAreaAddress;
    if (const auto at = commandLine.Options.find("at"); at != commandLine.Options.end()) {
        try {
            address = ParseFileSystemAddr(at->second);
        } catch (const Error& error) {
            return ReportUsageError(self, error.what(), context);
        }
    }
    const AreaChain chain = WalkAreaChain(ReadWholeFile(positionals[1]), address);
    for (const ChainRecord& record : chain.records) {
        context.Out << "+" << Hex8(record.offset) << "  ";
        if (record.leftOutBecause.empty())
            context.Out << "listed    \"" << record.name << "\" (" << record.dataSize << " bytes)\n";
        else
            context.Out << "left out  " << (record.name.empty() ? "" : "\"" + record.name + "\": ")
                        << record.leftOutBecause << '\n';
    }
    context.Out << "+" << Hex8(chain.end) << "  ";
    if (!chain.brokenBecause.empty())
        context.Out << chain.brokenBecause << '\n';
    else
        context.Out << "end of the chain; " << chain.listed << (chain.listed == 1 ? " file" : " files") << " listed at "
                    << Hex8(address) << '\n';
    return kExitSuccess;
}

int RunFs(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {"at"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    const std::vector<std::string>& positionals = commandLine.Positionals;
    const std::string action = positionals.empty() ? "" : positionals[0];
    if (action == "list") return RunList(self, positionals, commandLine, context);
    if (commandLine.Options.count("at")) return ReportUsageError(self, "--at belongs to fs list", context);
    if (action == "build") return RunBuild(self, positionals, context);
    return ReportUsageError(self, "expects build or list", context);
}

}  // namespace

extern const CliCommand FsCommand{
    "fs",
    "Build a file system area of ELF files and GWX images, or list one as the launcher will",
    R"(Usage: quillmark-cli fs build OUTPUT [NAME=]FILE...
       quillmark-cli fs list AREA [--at ADDRESS]

build writes OUTPUT, a file system area for the homebrew menu's launcher: one
FILE record for each FILE, stored under NAME or else under the file's own name.
OUTPUT holds exactly the area's bytes; upload it at the address of a file system
row (file system 2 lies at 08100000 by default). Each file is checked as the
menu will check it, and the area is not written when one fails:
  - a name ends in .elf or .gwx (lower case); a "~" splits it into a part shown
    on the left and a part shown on the right of the launcher's row; characters
    the menu's font lacks are left out of the row (a warning says which)
  - an ELF file is a 32-bit ARM executable whose loadable segments lie in the
    RAM a launch writes and load the vector table at 24000000
  - a GWX image starts with "GWX" and holds sections the launch accepts
An area that would end beyond 64 MB, the largest external flash the menu knows,
is refused before the files are read.

list shows each record of the area file AREA in chain order: listed, or left
out and why, as the launcher makes it for an area at ADDRESS (hexadecimal,
08100000 by default); then where the chain ends, or where and why it breaks (a
record length of 0, a record or the chain running past the end of the area).

Example: quillmark-cli fs build area.bin "Hello~hello.elf=build/examples/hello/hello.elf"
)",
    RunFs,
};

}  // namespace quillmark::cli
