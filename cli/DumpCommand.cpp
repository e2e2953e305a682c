// quillmark-cli dump OUTPUT [--programmer cubeprog|openocd] [--cubeprog DIR] [--reset-mode MODE]
//     [--interface NAME|FILE] [--openocd PATH] [--from ADDR] [--size SIZE]
#include "AtomicFile.h"
#include "CliCommand.h"
#include "CliHost.h"
#include "CommandLine.h"
#include "DeferredInterruption.h"
#include "DeviceMemoryMap.h"
#include "Error.h"
#include "FieldParsers.h"
#include "HexText.h"
#include "ImageReport.h"
#include "OpenOcdCommand.h"
#include "OpenOcdDump.h"
#include "ProgrammerOptions.h"
#include "StockImage.h"
#include "UploadProcedure.h"
#include "VendorLibraryLocation.h"

namespace quillmark::cli {
namespace {

constexpr std::uint32_t kImageAddress = contract::kFlashBank1.First;
constexpr std::uint32_t kImageSize = contract::kStockImageLength;

// The command's host: an interruption stops the read, which changes nothing on the device.
class DumpHost : public CliHost {
public:
    DumpHost(std::ostream& out, const DeferredInterruption& interruption) : CliHost(out), FInterruption(interruption) {}
    bool CancelRequested() const override { return FInterruption.CancelRequested(); }

private:
    const DeferredInterruption& FInterruption;
};

int RunDump(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine =
        ParseCommandLine(arguments, {"programmer", "cubeprog", "reset-mode", "interface", "openocd", "from", "size"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects OUTPUT", context);
    const ProgrammerChoice choice = ChooseProgrammer(commandLine);
    if (!choice.Problem.empty()) return ReportUsageError(self, choice.Problem, context);
    const bool openOcd = choice.OpenOcd;
    const int resetMode = choice.ResetMode;
    OpenOcdDumpFields fields{OptionOf(commandLine, "openocd", ""),
                             OptionOf(commandLine, "interface", std::string(kDefaultOpenOcdInterface))};
    try {
        const auto from = GivenValue(commandLine, "from");
        const auto size = GivenValue(commandLine, "size");
        fields.From = from ? ParseFirmwareAddr(*from) : kImageAddress;
        fields.Size = size ? ParseSize(*size) : kImageSize;
    } catch (const Error& error) {
        return ReportUsageError(self, error.what(), context);
    }
    if (!IsInternalFlashRange(fields.From, fields.Size))
        return ReportUsageError(self,
                                "the range from " + Hex8(fields.From) + " of " + std::to_string(fields.Size) +
                                    " bytes does not lie in one bank of the internal flash",
                                context);
    const CubeProgReadFields vendorFields{OptionOf(commandLine, "cubeprog", DefaultCubeProgPath()), resetMode,
                                          fields.From, fields.Size};
    if (openOcd)
        OpenOcdProgram(fields.Program);
    else
        CheckVendorLibraryPresent(vendorFields.CubeProgPath);

    const DeferredInterruption interruption({"Interrupted: stopping the dump (interrupt again to stop at once)", "",
                                             "Stopped at once: nothing was written", ""});
    DumpHost host(context.Out, interruption);
    const std::string& output = commandLine.Positionals[0];
    const auto cancelled = [&](const std::string& message) {
        context.Out.flush();
        context.Err << message << '\n';
        return kExitInterrupted;
    };
    std::vector<std::uint8_t> bytes;
    try {
        host.Log("DUMP ...");
        bytes = openOcd ? ReadFlashWithOpenOcd(fields, host) : ReadFlashWithCubeProg(vendorFields, host);
        host.Log("");
        host.Log("DONE");
    } catch (const Error& error) {
        if (!interruption.CancelRequested()) throw;
        return cancelled(error.what());
    }
    // A library call is not broken off: a read that ends after the interruption is dropped.
    if (interruption.CancelRequested()) return cancelled("Dump cancelled: " + output + " was not written");
    WriteFileAtomicallyOrInPlace(output, bytes);
    context.Out << "wrote " << output << '\n';
    PrintInfoText(context.Out, output, bytes);
    return kExitSuccess;
}

}  // namespace

extern const CliCommand DumpCommand{
    "dump",
    "Read the device's flash into a file through a debug probe, and tell what it holds",
    R"(Usage: quillmark-cli dump OUTPUT [--cubeprog DIR] [--reset-mode MODE]
                          [--from ADDR] [--size SIZE]
       quillmark-cli dump --programmer openocd OUTPUT [--interface NAME|FILE]
                          [--openocd PATH] [--from ADDR] [--size SIZE]

Reads the image area of the device, 131072 bytes from 08000000, writes them to
OUTPUT, and tells what they are as "info" does (the known stock image, an
already patched image, ...), in one of the two ways "upload" reaches the
device: through ST's programmer library and the first ST-LINK probe
(--programmer cubeprog, the default), or through the openocd program (Debian
package openocd) and the probe it drives (--programmer openocd). The device
runs again afterwards; nothing on it is changed. A read-protected device cannot
be read: the message says so, and the protection is left as it is (lowering it
erases the whole flash).

  --cubeprog DIR        the STM32CubeProgrammer installation folder, as for
                        "upload"
  --reset-mode MODE     how to connect: hardware (the default), software or
                        core
  --interface NAME|FILE the probe, as for "upload --programmer openocd":
                        stlink (the default), jlink, cmsis-dap, another name
                        of OpenOCD's interface/ configurations, or the path of
                        a .cfg file of your own
  --openocd PATH        the openocd program; by default the one on PATH
  --from ADDR           where to start reading (hexadecimal), in internal flash
                        bank 1 (08000000) or bank 2 (08100000)
  --size SIZE           how much to read: "64 KB" or a hexadecimal byte count;
                        the range stays in one bank

OUTPUT is written the safe way "patch" writes: it holds either its old bytes or
all of the new ones. Progress goes to standard output; on failure the message
goes to standard error and the exit status is 1; a wrong command line gives
status 2. Ctrl-C stops the read and gives status 130, OUTPUT untouched.
)",
    RunDump,
};

}  // namespace quillmark::cli
