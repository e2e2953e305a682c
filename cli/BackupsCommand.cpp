// quillmark-cli backups
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "DeviceSession.h"
#include "DumpCheck.h"
#include "Error.h"
#include "HomebrewMenu.h"
#include "ImageReport.h"
#include "Paths.h"

namespace quillmark::cli {
namespace {

int RunBackups(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (!commandLine.Positionals.empty()) return ReportUsageError(self, "takes no arguments", context);
    const std::string folder = BackupFolder();
    if (folder.empty())
        throw Error(
            "There is no user data folder for backups: HOME or XDG_DATA_HOME (on Windows LOCALAPPDATA) "
            "names no absolute folder");
    const std::vector<std::string> files = BackupFiles(folder);
    if (files.empty()) {
        context.Out << "No backups in " << folder << '\n';
        return kExitSuccess;
    }
    for (const std::string& path : files) {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
        context.Out << path << " (" << ImageFacts(bytes) << "): " << CheckDump(bytes, HomebrewMenuPayload()).Finding
                    << '\n';
    }
    return kExitSuccess;
}

}  // namespace

extern const CliCommand BackupsCommand{
    "backups",
    "List the backups that uploads kept of what the device held",
    R"(Usage: quillmark-cli backups

Before "upload" writes over the device's image area it reads what is there and,
unless an identical backup exists, keeps it in the backup folder:
$XDG_DATA_HOME/quillmark/backups, else ~/.local/share/quillmark/backups
(%LOCALAPPDATA%\Quillmark\backups on Windows), as flash-<address>-<CRC-32>.bin.
This command lists them, the oldest first, each with its size, CRC-32 and what
it holds, as "info" tells it (the known stock image, an already patched image,
...).

To put a backup back on the device, upload it (with --force when it is not a
patched image):
  quillmark-cli upload --programmer openocd --force BACKUP
)",
    RunBackups,
};

}  // namespace quillmark::cli
