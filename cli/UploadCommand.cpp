// quillmark-cli upload IMAGE [--programmer cubeprog|openocd] [--cubeprog DIR]
//     [--reset-mode hardware|software|core] [--interface NAME|FILE] [--openocd PATH] [--force]
// quillmark-cli upload FILE --at ADDRESS [--image PATCHED] [--cubeprog DIR] [--reset-mode MODE] [--all]
// quillmark-cli upload --programmer openocd FILE --at ADDRESS [--image PATCHED] [--interface NAME|FILE] [--all]
#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <optional>

#include "AtomicFile.h"
#include "CliCommand.h"
#include "CliHost.h"
#include "CommandLine.h"
#include "DeferredInterruption.h"
#include "DeviceSession.h"
#include "DumpCheck.h"
#include "Error.h"
#include "FirstStartValues.h"
#include "HexArgument.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "ImageInspector.h"
#include "ImageParts.h"
#include "OpenOcdCommand.h"
#include "OpenOcdDump.h"
#include "OpenOcdUpload.h"
#include "Platform.h"
#include "PrivateCopy.h"
#include "ProgrammerOptions.h"
#include "RunProcedure.h"
#include "UploadAdvice.h"
#include "UploadImage.h"
#include "UploadProcedure.h"
#include "UploadTarget.h"
#include "VendorLibraryLocation.h"

namespace quillmark::cli {
namespace {

// Log lines as the other commands print them, and the upload's progress as one line that
// rewrites itself (where the write is in the sectors it writes, then the verify), when it
// has a terminal to do it on; an interruption before the write cancels the upload.
class UploadHost : public CliHost {
public:
    UploadHost(std::ostream& out, bool showProgress, DeferredInterruption& interruption)
        : CliHost(out), FOut(out), FShowProgress(showProgress), FInterruption(interruption) {}

    bool WriteStarts() override { return FInterruption.WriteStarts(); }
    bool CancelRequested() const override { return FInterruption.CancelRequested(); }

    void Log(const std::string& line) override {
        EndProgressLine();
        CliHost::Log(line);
    }
    // A run that starts anew without a name or a measure starts a line of its own.
    void ShowProgress(const ProcedureProgress& progress) override {
        if (progress.total <= 0 && progress.step.empty()) return EndProgressLine();
        if (!FShowProgress) return;
        std::string text = ProgressText(progress);
        // Blanks over what a longer text before left on the line.
        const std::size_t length = text.size();
        if (length < FProgressLength) text.append(FProgressLength - length, ' ');
        FOut << '\r' << text << std::flush;
        FProgressLength = length;
        FProgressLineOpen = true;
    }

private:
    // "[#######     ]  25% writing sector 2 of 8", or "verifying ..." without a measure.
    static std::string ProgressText(const ProcedureProgress& progress) {
        if (progress.total <= 0) return progress.step + " ...";
        constexpr int kWidth = 30;
        const auto percent =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{progress.done} * 100 / progress.total, 0, 100));
        const int filled = percent * kWidth / 100;
        std::string text = "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] ";
        text += std::string(percent < 10 ? 2 : percent < 100 ? 1 : 0, ' ') + std::to_string(percent) + "%";
        if (!progress.step.empty()) text += " " + progress.step;
        return text;
    }

    void EndProgressLine() {
        if (!FProgressLineOpen) return;
        FOut << '\n';
        FProgressLineOpen = false;
        FProgressLength = 0;
    }

    std::ostream& FOut;
    bool FShowProgress;
    DeferredInterruption& FInterruption;
    bool FProgressLineOpen = false;
    std::size_t FProgressLength = 0;
};

// Only a patched image goes to the device unless the user insists: a stock dump, a failed
// read or another file would leave the device without the menu, or without firmware. A
// file of another length never goes.
UploadImage CheckedImage(const std::string& path, bool force) {
    UploadImage image = ReadUploadImage(path, HomebrewMenuPayload());
    if (image.Check.Verdict != DumpVerdict::Patched && !force)
        throw Error("Not uploaded: " + NotPatchedText(image) + "; " +
                    (image.Check.Advice.empty() ? "patch it first" : image.Check.Advice) +
                    ", or give --force to upload it as it is");
    return image;
}

// Runs an upload procedure with the command's host, its progress line following the write.
// An interruption before the write cancels the upload; one during the write lets it finish
// and the procedure reset and disconnect the device. Either way the status then tells that
// the run was interrupted.
int RunWithProgress(CliContext& context, const std::function<void(ProcedureHost&)>& procedure) {
    DeferredInterruption interruption({
        "Interrupted: cancelling the upload before the write (interrupt again to stop at once)",
        "Interrupted: finishing the write, then resetting and disconnecting the device "
        "(interrupt again to stop at once)",
        "Stopped at once, before the write: the device's flash was not changed",
        "Stopped at once: the device holds a partial image; upload the image again",
    });
    UploadHost host(context.Out, &context.Out == &std::cout && platform::StandardOutputIsTerminal(), interruption);
    if (const auto cancelled = RunCancellable(host, procedure)) {
        context.Out.flush();
        context.Err << *cancelled << '\n';
        return kExitInterrupted;
    }
    return interruption.Requested() ? kExitInterrupted : kExitSuccess;
}

// Checks the file of "--at ADDRESS" against the rows of `image` and tells the row it goes
// to, with the warnings of an area.
void CheckTarget(std::uint32_t address, std::span<const std::uint8_t> file, std::span<const std::uint8_t> image,
                 const std::string& imageName, std::ostream& out) {
    const UploadTarget target = CheckUploadTarget(address, file, image);
    out << "--at " << Hex8(address) << ": " << target.row << " of " << imageName << '\n';
    for (const std::string& warning : target.warnings) out << "Warning: " << warning << '\n';
}

// The file of "--at ADDRESS", checked against the rows of the patched image PATCHED.
std::vector<std::uint8_t> CheckedTargetFile(const std::string& path, std::uint32_t address, const std::string& patched,
                                            CliContext& context) {
    const std::vector<std::uint8_t> image = ReadWholeFile(patched);
    if (ClassifyImage(image) != ImageKind::Patched)
        throw Error("Not uploaded: \"" + patched + "\", named by --image, is not a patched image");
    std::vector<std::uint8_t> file = ReadWholeFile(path);
    CheckTarget(address, file, image, patched, context.Out);
    return file;
}

// The file of "--at ADDRESS", checked against the rows of the patched image that the
// device's image area holds, read first by `readImageArea`.
std::vector<std::uint8_t> CheckedAgainstTheDevice(
    const std::string& path, std::uint32_t address,
    const std::function<std::vector<std::uint8_t>(ProcedureHost&)>& readImageArea, CliContext& context,
    ProcedureHost& host) {
    std::vector<std::uint8_t> file = ReadWholeFile(path);
    std::vector<std::uint8_t> image;
    try {
        image = readImageArea(host);
    } catch (const Error&) {
        if (host.CancelRequested()) throw Error(kUploadCancelled);
        throw;
    }
    if (ClassifyImage(image) != ImageKind::Patched)
        throw Error(
            "Not uploaded: the device does not hold a patched image, whose rows name the address; upload "
            "one first, or name it with --image PATCHED");
    CheckTarget(address, file, image, "the device's image", context.Out);
    return file;
}

int RunUpload(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(
        arguments, {"programmer", "cubeprog", "reset-mode", "interface", "openocd", "at", "image"}, {"force", "all"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects IMAGE", context);
    const ProgrammerChoice choice = ChooseProgrammer(commandLine);
    if (!choice.Problem.empty()) return ReportUsageError(self, choice.Problem, context);
    const bool openOcd = choice.OpenOcd;
    const int resetMode = choice.ResetMode;

    const bool all = commandLine.Flags.count("all") != 0;

    std::optional<std::uint32_t> at;
    if (commandLine.Options.count("at")) {
        std::uint32_t address = 0;
        if (!ParseHex(OptionOf(commandLine, "at", ""), address))
            return ReportUsageError(
                self, "--at \"" + OptionOf(commandLine, "at", "") + "\" is not a hexadecimal address", context);
        at = address;
        if (commandLine.Flags.count("force")) return ReportUsageError(self, "--force does not go with --at", context);
    } else if (commandLine.Options.count("image")) {
        return ReportUsageError(self, "--image belongs to --at", context);
    }
    // Either programmer writes a file at an address after reading what the range holds and
    // handing it to the sector choice; a missing program or library fails before the probe
    // is touched.
    const std::string openOcdProgram = OptionOf(commandLine, "openocd", "");
    const std::string interface = OptionOf(commandLine, "interface", std::string(kDefaultOpenOcdInterface));
    const std::string cubeProgPath = OptionOf(commandLine, "cubeprog", DefaultCubeProgPath());
    const auto checkProgrammerPresent = [&] {
        if (openOcd)
            OpenOcdProgram(openOcdProgram);
        else
            CheckVendorLibraryPresent(cubeProgPath);
    };
    const auto uploadThrough = [&](const std::string& filePath, std::uint32_t address, const SectorChoice& beforeWrite,
                                   ProcedureHost& host) {
        if (openOcd)
            RunOpenOcdUploadProcedure({filePath, openOcdProgram, interface, kOpenOcdTimeLimit, beforeWrite, address},
                                      host);
        else
            RunUploadProcedure({filePath, cubeProgPath, resetMode, address, beforeWrite}, host);
    };

    if (at) {
        const std::string& path = commandLine.Positionals[0];
        const std::optional<std::vector<std::uint8_t>> checkedFirst =
            commandLine.Options.count("image")
                ? std::optional(CheckedTargetFile(path, *at, OptionOf(commandLine, "image", ""), context))
                : std::nullopt;
        checkProgrammerPresent();
        const auto readImageArea = [&](ProcedureHost& host) {
            return openOcd ? ReadFlashWithOpenOcd({openOcdProgram, interface}, host)
                           : ReadFlashWithCubeProg({cubeProgPath, resetMode}, host);
        };
        return RunWithProgress(context, [&](ProcedureHost& host) {
            const std::vector<std::uint8_t> checked =
                checkedFirst ? *checkedFirst : CheckedAgainstTheDevice(path, *at, readImageArea, context, host);
            const PrivateCopy file(checked);
            // What the row held is kept, and only the sectors in which the file differs are
            // written, keeping what they hold around the file. A write broken off after its
            // erase loses those bytes too, so what the whole sectors held is kept as well.
            uploadThrough(
                file.Path(), *at,
                [&](std::span<const std::uint8_t> held, ProcedureHost& procedureHost) {
                    const SectorSpan sectors = SectorsTouched(*at, checked.size());
                    const auto rowHeld = held.subspan(sectors.FileOffset, checked.size());
                    KeepBackupOfWhatIsHeld(rowHeld, *at, std::nullopt, procedureHost);
                    if (held.size() != rowHeld.size())
                        KeepBackupOfWhatIsHeld(held, sectors.Address, std::nullopt, procedureHost);
                    return SectorsToWrite(rowHeld, checked, kFlashSectorSize, all, procedureHost, sectors.FileOffset);
                },
                host);
        });
    }

    // As the window's Upload button needs the image and the library to exist, so does the
    // command: anything missing fails before the probe is touched.
    const bool force = commandLine.Flags.count("force") != 0;
    const UploadImage checked = CheckedImage(commandLine.Positionals[0], force);
    // The programmer reads the bytes that were checked, from a copy no one else can change.
    const PrivateCopy image(checked.Bytes);
    checkProgrammerPresent();
    return RunWithProgress(context, [&](ProcedureHost& host) {
        uploadThrough(
            image.Path(), kUploadAddress,
            [&](std::span<const std::uint8_t> held, ProcedureHost& procedureHost) {
                KeepWhatTheDeviceHolds(held, kUploadAddress, force, procedureHost);
                return SectorsToWrite(held, checked.Bytes, kFlashSectorSize, all, procedureHost);
            },
            host);
    });
}

}  // namespace

extern const CliCommand UploadCommand{
    "upload",
    "Write a patched image to the device through a debug probe",
    R"(Usage: quillmark-cli upload IMAGE [--cubeprog DIR] [--reset-mode MODE] [--all]
                            [--force]
       quillmark-cli upload --programmer openocd IMAGE [--interface NAME|FILE]
                            [--openocd PATH] [--all] [--force]
       quillmark-cli upload FILE --at ADDRESS [--image PATCHED] [--cubeprog DIR]
                            [--reset-mode MODE] [--all]
       quillmark-cli upload --programmer openocd FILE --at ADDRESS [--image PATCHED]
                            [--interface NAME|FILE] [--openocd PATH] [--all]

Writes IMAGE to the device at 08000000 with verification and resets the target,
in one of two ways:

  --programmer cubeprog (the default) loads ST's programmer library from the
  STM32CubeProgrammer installation folder and uses the first ST-LINK probe; it
  shows the probe's serial number, firmware version, target voltage and
  frequency.

  --programmer openocd runs the openocd program (Debian package openocd) with
  any SWD probe it drives.

Either way it first reads what the device holds (through OpenOCD only the
sectors whose CRC-32 differs from the image's) and keeps it in the backup
folder (see "quillmark-cli backups") unless an identical backup is there; then
it erases and writes only the 8 KB sectors that differ ("1 of 16 sectors
differ"; none: nothing is written), verifies the whole image and resets the
device into it. A device that holds neither the stock image nor a patched
image is written only with --force (its content is kept too); without a user
data folder for the backup the upload needs --force as well. When a write
fails after others, the message says which sectors were written.

  --cubeprog DIR        the STM32CubeProgrammer installation folder (the one
                        that holds lib/ and bin/); by default the one in your
                        home folder, STMicroelectronics/STM32Cube/
                        STM32CubeProgrammer, else the one in /usr/local when
                        only that holds the library (on Windows the one in
                        C:\Program Files)
  --reset-mode MODE     how to connect and reset: hardware (the default),
                        software or core
  --interface NAME|FILE the probe: stlink (the default, ST-LINK and clones),
                        jlink, cmsis-dap, raspberrypi-native, or another name
                        of OpenOCD's interface/ configurations; or the path of
                        a .cfg file of your own
  --openocd PATH        the openocd program; by default the one on PATH
  --all                 write every sector, also those that hold the bytes of
                        IMAGE (or FILE) already
  --force               upload IMAGE even when it does not look like a patched
                        image (a stock dump, a damaged image, another file);
                        without it such a file is refused
  --at ADDRESS          write FILE at ADDRESS (hexadecimal) in the internal
                        flash outside the image area, as IMAGE is written
                        (what the row held kept as a backup, and what the
                        sectors FILE touches held when they hold more than it,
                        only the sectors that differ written, each with what
                        it holds around FILE, FILE and those bytes verified):
                        the start of a firmware row or a file system row of
                        the patched image (bank 1 from 08020000, bank 2 from
                        08100000); FILE must fit the row (running over no
                        other row's start) and its bank, a firmware image
                        needs a vector table the launcher lists (stack pointer
                        in RAM, reset handler in internal flash, ADDRESS a
                        multiple of 1024), and an area is a chain of FILE
                        records within FILE as "fs list" walks it (a record
                        the launcher leaves out gives a warning). The external
                        flash cannot be written (Quillmark has no loader for
                        it yet)
  --image PATCHED       the patched image whose rows --at is checked against;
                        by default the one the device holds, read first (a
                        device without one is not written)

Without --at, only a file of exactly 131072 bytes is written (08000000 -
0801FFFF), also with --force: a cut file or a read of the whole flash bank is
refused. IMAGE is read and checked once; the programmer writes a private copy
of the bytes that were checked, which is removed afterwards.

To go back to the stock firmware, upload the stock dump with --force:
  quillmark-cli upload stock.bin --force

Progress goes to standard output; on a terminal a progress line follows the
sectors the write erases and programs, then the verify.
On failure the message goes to standard error, most with a line of advice, and
the exit status is 1; a wrong command line gives status 2. Ctrl-C, SIGTERM or a
closed terminal before the write cancels the upload (the connection is closed, or
OpenOCD ended, before the flash is touched); during the write it lets the write
finish, resets and disconnects the device. Either gives status 130. A second one
ends OpenOCD and stops at once; during the write that leaves a partial image on
the device.
)",
    RunUpload,
    UploadAdvice,
};

}  // namespace quillmark::cli
