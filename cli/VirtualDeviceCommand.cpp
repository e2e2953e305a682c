// quillmark-cli virtual-device --port N [--flash FILE] [--bank2 FILE] [--extflash FILE] [--read-protected]
//     [--write-protect SECTOR] [--flip-bit ADDRESS]
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "DebugTarget.h"
#include "Device.h"
#include "Error.h"
#include "ModelExternalFlash.h"
#include "RemoteBitbangServer.h"

namespace quillmark::cli {
namespace {

volatile std::sig_atomic_t gEndRequested = 0;

void RequestEnd(int) { gEndRequested = 1; }

// Ctrl-C and SIGTERM end the serving loop instead of the process, for the lifetime of the
// object; the previous handlers come back afterwards.
class EndSignals {
public:
    EndSignals() {
        gEndRequested = 0;
        struct sigaction action {};
        action.sa_handler = RequestEnd;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &FPreviousInt);
        sigaction(SIGTERM, &action, &FPreviousTerm);
    }
    ~EndSignals() {
        sigaction(SIGINT, &FPreviousInt, nullptr);
        sigaction(SIGTERM, &FPreviousTerm, nullptr);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    struct sigaction FPreviousInt {};
    struct sigaction FPreviousTerm {};
};

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text, int base) {
    std::string_view digits = text;
    if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) digits.remove_prefix(2);
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// A flash bank from FILE, or erased when FILE does not exist yet.
void LoadFlashBank(const std::string& path, const sim::MemoryWindow& bank, const std::string& bankName,
                   const std::function<void(std::span<const std::uint8_t>)>& load) {
    if (!Exists(path)) return;
    const std::vector<std::uint8_t> contents = ReadWholeFile(path);
    if (contents.size() > bank.size)
        throw Error("\"" + path + "\" holds " + std::to_string(contents.size()) + " bytes, more than the " +
                    std::to_string(bank.size / 1024) + " KB of " + bankName + ".");
    load(contents);
}

struct ModelFiles {
    std::optional<std::string> flash;
    std::optional<std::string> bank2;
    std::optional<std::string> extflash;
    std::size_t extflashSize = 0;
};

// Bank 1 as the flash file keeps it: the 128 KB the part reports, or the whole bank once
// anything beyond them holds data.
std::vector<std::uint8_t> Bank1Contents(sim::Device& device) {
    const sim::MemoryWindow bank = sim::FlashInterface::Bank1;
    std::vector<std::uint8_t> contents = device.ReadBytes(bank.base, bank.size);
    const std::size_t reported = std::size_t{sim::FlashInterface::FlashSizeKb} * 1024;
    if (std::all_of(contents.begin() + reported, contents.end(), [](std::uint8_t byte) { return byte == 0xFF; }))
        contents.resize(reported);
    return contents;
}

void WriteBack(sim::Device& device, const ModelFiles& files, CliContext& context) {
    if (files.flash) {
        WriteFileAtomicallyOrInPlace(*files.flash, Bank1Contents(device));
        context.Out << "wrote " << *files.flash << '\n';
    }
    if (files.bank2) {
        const sim::MemoryWindow bank = sim::FlashInterface::Bank2;
        WriteFileAtomicallyOrInPlace(*files.bank2, device.ReadBytes(bank.base, bank.size));
        context.Out << "wrote " << *files.bank2 << '\n';
    }
    if (files.extflash) {
        WriteFileAtomicallyOrInPlace(*files.extflash, device.ReadBytes(sim::ExternalFlashBase, files.extflashSize));
        context.Out << "wrote " << *files.extflash << '\n';
    }
}

int RunVirtualDevice(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(
        arguments, {"port", "flash", "bank2", "extflash", "write-protect", "flip-bit"}, {"read-protected"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (!commandLine.Positionals.empty()) return ReportUsageError(self, "takes no positional arguments", context);
    const auto option = [&](const std::string& name) { return GivenValue(commandLine, name); };
    if (!option("port")) return ReportUsageError(self, "expects --port N", context);
    const auto port = ParseNumber<std::uint16_t>(*option("port"), 10);
    if (!port) return ReportUsageError(self, "\"" + *option("port") + "\" is not a port from 0 to 65535", context);
    std::optional<unsigned> protectedSector;
    if (option("write-protect")) {
        protectedSector = ParseNumber<unsigned>(*option("write-protect"), 10);
        if (!protectedSector || *protectedSector >= sim::FlashInterface::SectorCount)
            return ReportUsageError(self, "\"" + *option("write-protect") + "\" is not a sector from 0 to 31", context);
    }
    std::optional<std::uint32_t> flippedBit;
    if (option("flip-bit")) {
        flippedBit = ParseNumber<std::uint32_t>(*option("flip-bit"), 16);
        if (!flippedBit || !sim::FlashInterface::IsUserFlash(*flippedBit))
            return ReportUsageError(self, "\"" + *option("flip-bit") + "\" is not an address of the internal flash",
                                    context);
    }

    ModelFiles files{option("flash"), option("bank2"), option("extflash")};
    sim::Device device;
    if (files.flash)
        LoadFlashBank(*files.flash, sim::FlashInterface::Bank1, "flash bank 1",
                      [&](std::span<const std::uint8_t> bytes) { device.LoadInternalFlash(bytes); });
    if (files.bank2)
        LoadFlashBank(*files.bank2, sim::FlashInterface::Bank2, "flash bank 2",
                      [&](std::span<const std::uint8_t> bytes) { device.LoadFlashBank2(bytes); });
    std::vector<std::uint8_t> external;
    if (files.extflash) external = ReadWholeFile(*files.extflash);
    files.extflashSize = external.size();
    AttachExternalFlash(device, external);
    sim::FlashInterface& flash = device.EmbeddedFlash();
    if (commandLine.Flags.count("read-protected")) flash.SetReadProtection(sim::FlashInterface::RdpLevel1);
    if (protectedSector) flash.ProtectSectorGroup(*protectedSector / sim::FlashInterface::SectorsPerProtectionGroup);
    if (flippedBit) flash.FlipBitAfterProgramming(*flippedBit);

    sim::DebugTarget target(device);
    device.SystemReset();
    const EndSignals signals;
    sim::RemoteBitbangServer server(target, *port);
    context.Out << "virtual device: remote_bitbang JTAG on 127.0.0.1 port " << server.Port() << "; end with Ctrl-C"
                << std::endl;
    server.Serve([] { return gEndRequested != 0; });
    context.Out << "virtual device: served " << server.BytesReceived() << " request bytes, " << target.Chain().Cycles()
                << " JTAG clock cycles; " << flash.SectorsErased() << " sectors erased, "
                << flash.FlashWordsProgrammed() << " flash words programmed; flash read protection "
                << (flash.ReadProtected() ? "on" : "off") << '\n';
    WriteBack(device, files, context);
    return kExitSuccess;
}

}  // namespace

extern const CliCommand VirtualDeviceCommand{
    "virtual-device",
    "Serve the device model to OpenOCD as a JTAG target, to rehearse an upload",
    R"(Usage: quillmark-cli virtual-device --port N [--flash FILE] [--bank2 FILE]
                                    [--extflash FILE]
                                    [--read-protected] [--write-protect SECTOR]
                                    [--flip-bit ADDRESS]

Runs a model of the device whose debug port OpenOCD's remote_bitbang adapter
reaches on 127.0.0.1 port N (0 picks a free port; the line on standard output
names it). OpenOCD programs, verifies and resets the model as it would the
device; while OpenOCD is connected and has not halted it, the core runs the code
OpenOCD loads into it or, after a reset, the firmware in its flash. Ctrl-C (or
SIGTERM) ends the model and writes the files back.

  --port N               the TCP port on the loopback address
  --flash FILE           flash bank 1 from 08000000: loaded from FILE (erased
                         when FILE does not exist) and written back to it when
                         the model ends: the 128 KB the chip reports, or all
                         256 KB of the bank once beyond them holds data
  --bank2 FILE           flash bank 2 from 08100000, loaded from FILE and
                         written back to it, all 256 KB (erased and not kept
                         when left out)
  --extflash FILE        the external flash from 90000000, loaded from FILE
                         and written back to it (erased and not kept when left
                         out)
  --read-protected       the flash at read protection level 1
  --write-protect SECTOR the group of four 8 KB sectors of bank 1 holding
                         SECTOR (0-31)
                         write-protected
  --flip-bit ADDRESS     programming the flash word holding ADDRESS (hex)
                         leaves its lowest bit inverted, as a faulty cell

An interface file for OpenOCD:
  adapter driver remote_bitbang
  remote_bitbang host 127.0.0.1
  remote_bitbang port N
)",
    RunVirtualDevice,
};

}  // namespace quillmark::cli
