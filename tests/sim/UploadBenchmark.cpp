// The cost of an upload through the real OpenOCD into the device model's debug port, for
// the 128 KB patched image: JTAG clock cycles and remote_bitbang request bytes per image
// byte, and the wall time, with the work area that OpenOCD's flash loader and checksum
// routine run in, and without it (every word written and read back through the MEM-AP).
// The wire's floor is about 35 clock cycles per 32-bit word written through the MEM-AP.
// Then uploads as quillmark-cli makes them, whole images and `--at` files, which compare
// each 8 KB sector with the device by a CRC-32 the core computes, read only the sectors that
// differ and write only those, against a blind write of all of them: sectors erased,
// request bytes on the wire and seconds. The request bytes stand for a probe's time on the
// wire; the seconds favour reading, as the model's core runs OpenOCD's CRC-32 routine far
// slower than the chip does.
// Not a test: it prints the figures.
//
//   upload_benchmark
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "DebugTarget.h"
#include "DeviceSession.h"
#include "OpenOcdCommand.h"
#include "OpenOcdUpload.h"
#include "PayloadImage.h"
#include "Platform.h"
#include "RemoteBitbangServer.h"
#include "SimTestSupport.h"
#include "TestSupport.h"

using namespace quillmark;
using namespace quillmark::sim;

namespace {

constexpr double FloorCyclesPerWord = 35;

struct Cost {
    double cyclesPerByte;
    double bytesPerByte;
    double seconds;
};

// OpenOCD's interface file for the model's port, with or without the work area.
std::string InterfaceFile(const quillmark::test::TempFolder& folder, int port, bool workArea) {
    const std::string interface = folder.File("virtual-device.cfg");
    std::ofstream(interface) << "adapter driver remote_bitbang\nremote_bitbang host 127.0.0.1\nremote_bitbang port "
                             << port << "\ngdb_port disabled\ntelnet_port disabled\ntcl_port disabled\n"
                             << (workArea ? "" : "set WORKAREASIZE 0\n");
    return interface;
}

Cost MeasureUpload(const std::string& openocd, bool workArea) {
    const quillmark::test::TempFolder folder;
    const std::vector<std::uint8_t> image = sim::test::PatchedImage();
    const std::string imagePath = folder.File("patched.bin");
    quillmark::test::WriteBytes(imagePath, image);

    Device device;
    device.LoadInternalFlash(sim::test::StockImage());
    DebugTarget target(device);
    device.SystemReset();
    RemoteBitbangServer server(target, 0);
    const std::string interface = InterfaceFile(folder, server.Port(), workArea);

    std::atomic<bool> ended = false;
    ChildEnding ending;
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    std::thread upload([&] {
        ending = RunChildProcess(openocd, OpenOcdArguments(interface, imagePath), std::chrono::seconds(120),
                                 [&](std::string_view piece) { output += piece; });
        ended = true;
    });
    server.Serve([&] { return ended.load(); });
    upload.join();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (ending.How != ChildEnding::Kind::Exited || ending.Code != 0 ||
        output.find("** Verified OK **") == std::string::npos)
        throw std::runtime_error("the upload failed:\n" + output);
    if (device.ReadBytes(FlashInterface::Bank1.base, image.size()) != image)
        throw std::runtime_error("the model's flash does not hold the image");
    const double bytes = static_cast<double>(image.size());
    return {static_cast<double>(target.Chain().Cycles()) / bytes, static_cast<double>(server.BytesReceived()) / bytes,
            wall.count()};
}

struct SessionCost {
    unsigned sectorsErased;
    std::uint64_t requestBytes;
    double seconds;
};

// An upload of `image` to `address` over a model whose banks hold `flash` and `bank2`:
// comparing first and writing the sectors that differ, or with `blind` the whole image
// unlooked-at.
SessionCost MeasureSession(const std::string& openocd, const std::vector<std::uint8_t>& flash,
                           const std::vector<std::uint8_t>& bank2, const std::vector<std::uint8_t>& image,
                           std::uint32_t address, bool blind) {
    const quillmark::test::TempFolder folder;
    const std::string imagePath = folder.File("image.bin");
    quillmark::test::WriteBytes(imagePath, image);
    Device device;
    device.LoadInternalFlash(flash);
    device.LoadFlashBank2(bank2);
    DebugTarget target(device);
    device.SystemReset();
    RemoteBitbangServer server(target, 0);
    const std::string interface = InterfaceFile(folder, server.Port(), true);
    OpenOcdUploadFields fields{imagePath, openocd, interface};
    fields.Address = address;
    if (!blind)
        fields.BeforeWrite = [&](std::span<const std::uint8_t> held, ProcedureHost& host) {
            return cli::SectorsToWrite(held, image, kFlashSectorSize, false, host);
        };
    std::atomic<bool> ended = false;
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    std::thread upload([&] {
        quillmark::test::QuietHost host;
        try {
            RunOpenOcdUploadProcedure(fields, host);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        ended = true;
    });
    server.Serve([&] { return ended.load(); });
    upload.join();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (!failure.empty()) throw std::runtime_error("the upload failed: " + failure);
    if (device.ReadBytes(address, image.size()) != image)
        throw std::runtime_error("the model's flash does not hold the image");
    return {device.EmbeddedFlash().SectorsErased(), server.BytesReceived(), wall.count()};
}

// Bytes no sector of the model holds before they are written.
std::vector<std::uint8_t> Pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

void PrintSessions(const std::string& openocd) {
    const std::vector<std::uint8_t> stock = sim::test::StockImage();
    const std::vector<std::uint8_t> patched = sim::test::PatchedImage();
    // A renamed row changes bytes of the menu's configuration block only: one sector.
    std::vector<std::uint8_t> renamed = patched;
    renamed[contract::kPayloadAddress - contract::kFlashBank1.First + contract::kMenuConfigOffset + 0x40] ^= 0x01;
    // What `--at` writes: a file system area of 1,656 bytes into bank 2 and a firmware image of
    // 20 KB behind the image area, over erased flash, then once more over themselves.
    const std::vector<std::uint8_t> area = Pattern(1656), firmware = Pattern(20 * 1024);
    std::vector<std::uint8_t> withFirmware = patched;
    withFirmware.insert(withFirmware.end(), firmware.begin(), firmware.end());
    const std::vector<std::uint8_t> erased;
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& flash;
        const std::vector<std::uint8_t>& bank2;
        const std::vector<std::uint8_t>& image;
        std::uint32_t address;
        bool blind;
    } runs[] = {
        {"full write (blind)", stock, erased, patched, 0x08000000, true},
        {"stock to patched", stock, erased, patched, 0x08000000, false},
        {"one row renamed", patched, erased, renamed, 0x08000000, false},
        {"same image again", renamed, erased, renamed, 0x08000000, false},
        {"--at area, blind", patched, erased, area, 0x08100000, true},
        {"--at area, new", patched, erased, area, 0x08100000, false},
        {"--at area, same", patched, area, area, 0x08100000, false},
        {"--at firmware, blind", patched, erased, firmware, 0x08020000, true},
        {"--at firmware, new", patched, erased, firmware, 0x08020000, false},
        {"--at firmware, same", withFirmware, erased, firmware, 0x08020000, false},
    };
    std::printf("\nWhole uploads and --at, compared first, only the differing sectors read and written\n");
    std::printf("%-22s %18s %18s %10s\n", "", "sectors erased", "request bytes", "wall s");
    for (const auto& run : runs) {
        const SessionCost cost = MeasureSession(openocd, run.flash, run.bank2, run.image, run.address, run.blind);
        std::printf("%-22s %18u %18llu %10.2f\n", run.name, cost.sectorsErased,
                    static_cast<unsigned long long>(cost.requestBytes), cost.seconds);
    }
}

}  // namespace

int main() try {
    const std::string openocd = platform::FindProgramOnPath("openocd");
    if (openocd.empty()) throw std::runtime_error("openocd is not installed (scripts/setup installs it)");
    std::printf("Upload of the 128 KB patched image through OpenOCD's remote_bitbang into the device model\n");
    std::printf("%-22s %18s %18s %10s\n", "", "JTAG cycles/byte", "request bytes/byte", "wall s");
    for (const bool workArea : {true, false}) {
        const Cost cost = MeasureUpload(openocd, workArea);
        std::printf("%-22s %18.1f %18.1f %10.2f\n", workArea ? "with a work area" : "without a work area",
                    cost.cyclesPerByte, cost.bytesPerByte, cost.seconds);
    }
    std::printf("%-22s %18.1f\n", "floor of MEM-AP writes", FloorCyclesPerWord / 4);
    PrintSessions(openocd);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
