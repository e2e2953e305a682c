// quillmark-cli patch INPUT OUTPUT [row options]
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CliHost.h"
#include "CommandLine.h"
#include "FirstStartValues.h"
#include "HomebrewMenu.h"
#include "ImageReport.h"
#include "PatchProcedure.h"
#include "ProcessText.h"

namespace quillmark::cli {
namespace {

// Both default tables and the indexed row loops run to this count, so each field array in
// PatchFields must hold at least four entries.
constexpr int kRows = 4;

// One row of the window: its two fields, the option names that set them, and the texts
// the window shows at first start.
struct RowFields {
    // The two fields are references into the caller's PatchFields: writing to them changes that
    // object, and a RowFields must not outlive it.
    std::string& First;
    std::string& Second;
    std::string FirstOption;
    std::string SecondOption;
    const char* FirstDefault;
    const char* SecondDefault;
};

std::vector<RowFields> Rows(PatchFields& fields) {
    std::vector<RowFields> rows;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i + 1);
        rows.push_back({fields.FileSystemAddr[i], fields.FileSystemSize[i], "fs" + n + "-addr", "fs" + n + "-size",
                        kFileSystemRowsAtFirstStart[i].First, kFileSystemRowsAtFirstStart[i].Second});
    }
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i + 1);
        rows.push_back({fields.FirmwareAddr[i], fields.FirmwareName[i], "fw" + n + "-addr", "fw" + n + "-name",
                        kFirmwareRowsAtFirstStart[i].First, kFirmwareRowsAtFirstStart[i].Second});
    }
    return rows;
}

// Takes the names the parser accepts from the same table that FillRows uses, so a row added there
// becomes an option without a second list.
std::set<std::string> OptionNames() {
    // Rows needs an object for its references to bind to; only the option names are copied out, so
    // nothing refers to it after the return.
    PatchFields unused;
    std::set<std::string> names;
    for (const auto& row : Rows(unused)) names.insert({row.FirstOption, row.SecondOption});
    return names;
}

// An address option may start with "0x", as the size options and the tools take it; the
// window's field takes the digits alone.
std::string AddressDigits(const std::string& text) {
    if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) return text.substr(2);
    return text;
}

// Each option replaces its own field's first-start text; every other field keeps its own.
void FillRows(PatchFields& fields, const std::map<std::string, std::string>& options) {
    const auto textOf = [&options](const std::string& option, const char* firstStartText) {
        const auto given = options.find(option);
        return given != options.end() ? given->second : std::string(firstStartText);
    };
    for (auto& row : Rows(fields)) {
        row.First = AddressDigits(textOf(row.FirstOption, row.FirstDefault));
        row.Second = textOf(row.SecondOption, row.SecondDefault);
    }
}

// A file system row needs both its fields or neither, and a name given for a firmware row
// needs its address (the patch would drop it): the field left empty, named with its row
// and option, since the parser's message quotes only the empty text.
std::string HalfFilledRow(PatchFields& fields, const std::map<std::string, std::string>& options) {
    const std::vector<RowFields> rows = Rows(fields);
    for (int i = 0; i < kRows; ++i) {
        const RowFields& row = rows[i];
        const std::string name = "file system " + std::to_string(i + 1);
        if (row.Second.empty() && !row.First.empty())
            return name + " has the address \"" + row.First + "\" but no size: give --" + row.SecondOption;
        if (row.First.empty() && !row.Second.empty())
            return name + " has the size \"" + row.Second + "\" but no address: give --" + row.FirstOption;
    }
    for (int i = kRows; i < 2 * kRows; ++i) {
        const RowFields& row = rows[i];
        if (row.First.empty() && !row.Second.empty() && options.count(row.SecondOption))
            return "firmware " + std::to_string(i - kRows + 1) + " has the name \"" + row.Second +
                   "\" but no address: give --" + row.FirstOption;
    }
    return {};
}

// What the run wrote, from the bytes it wrote: a read-back could give other bytes (a pipe,
// a device, a file changed meanwhile).
void PrintSummary(std::ostream& out, const std::string& output, const PatchOutcome& outcome) {
    out << "\nWrote " << output << " (" << ImageFacts(outcome.Image) << ")\n";
    if (!outcome.StockCopy.empty()) out << StockCopyNote(outcome.StockCopy) << '\n';
    PrintPatchedImage(out, outcome.Image);
}

int RunPatch(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, OptionNames());
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 2) return ReportUsageError(self, "expects INPUT and OUTPUT", context);

    PatchFields fields;
    fields.FileInput = commandLine.Positionals[0];
    fields.FileOutput = commandLine.Positionals[1];
    FillRows(fields, commandLine.Options);
    if (const std::string problem = HalfFilledRow(fields, commandLine.Options); !problem.empty())
        return ReportUsageError(self, problem, context);
    // With the image on standard output, the report goes to standard error.
    std::ostream& report = NamesStandardOutput(fields.FileOutput) ? context.Err : context.Out;
    CliHost host(report);
    const PatchOutcome outcome = RunPatchProcedure(fields, HomebrewMenuPayload(), host);
    PrintSummary(report, fields.FileOutput, outcome);
    return kExitSuccess;
}

}  // namespace

extern const CliCommand PatchCommand{
    "patch",
    "Patch a stock image with the homebrew menu",
    R"(Usage: quillmark-cli patch INPUT OUTPUT [--fsN-addr ADDR] [--fsN-size SIZE]
                          [--fwN-addr ADDR] [--fwN-name NAME]    (N = 1 to 4)

Checks that INPUT is the known stock image, redirects its reset and nineteen call
sites into the homebrew menu, places the menu with its file system and firmware
rows, and writes the patched image to OUTPUT. OUTPUT may be INPUT itself: the stock
dump is then kept beside it first, as INPUT.stock (INPUT.stock-2 and on when that
exists). OUTPUT may be standard output (/dev/stdout), a pipe or a device; a
regular file keeps its owner and mode.

  --fsN-addr ADDR   file system N: address, hexadecimal (e.g. 90100000 or
                    0x90100000)
  --fsN-size SIZE   file system N: size, e.g. "15 MB", "256 KB" or 0F000000
  --fwN-addr ADDR   firmware N: address of its vector table (e.g. 08020000)
  --fwN-name NAME   firmware N: name shown in the menu; needs --fwN-addr unless
                    the row has its address already (firmware 1)

The options take the same texts as the window's fields. Each option replaces only
its own field's first-start text; every other field keeps its own: file system 1
at 90100000 with "15 MB", file system 2 at 08100000 with "256 KB", firmware 1 at
08020000 named "RETRO-GO", everything else empty. So --fw1-name "MY FW" renames
firmware 1, --fs2-size "128 KB" shrinks file system 2, --fw1-addr "" empties
firmware row 1 and --fs2-addr "" --fs2-size "" empties file system row 2.

An INPUT that is not the stock image fails with "wrong firmware" and a line that
tells what it looks like (a failed read, a patched image, another image) and what
to do.

Progress goes to standard output (to standard error when OUTPUT is standard
output), and at the end the output file with its rows and flash map as
"quillmark-cli info" lists them, warnings about colliding areas included. On
failure the message goes to standard error and the exit status is 1; a wrong
command line gives status 2.
)",
    RunPatch,
};

}  // namespace quillmark::cli
