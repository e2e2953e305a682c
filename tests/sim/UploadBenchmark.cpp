// The cost of an upload through the real OpenOCD into the device model's debug port, for
// the 128 KB patched image: JTAG clock cycles and remote_bitbang request bytes per image
// byte, and the wall time, with the work area that OpenOCD's flash loader and checksum
// routine run in, and without it (every word written and read back through the MEM-AP).
// The wire's floor is about 35 clock cycles per 32-bit word written through the MEM-AP.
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
#include "OpenOcdCommand.h"
#include "Platform.h"
#include "RemoteBitbangServer.h"
#include "SimTestSupport.h"
#include "TestSupport.h"

using namespace quillmark;
using namespace quillmark::sim;

namespace {

constexpr double FloorCyclesPerWord = 35;

struct Cost {
    double cycles_per_byte;
    double bytes_per_byte;
    double seconds;
};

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
    const std::string interface = folder.File("virtual-device.cfg");
    std::ofstream(interface) << "adapter driver remote_bitbang\nremote_bitbang host 127.0.0.1\nremote_bitbang port "
                             << server.Port() << "\ngdb_port disabled\ntelnet_port disabled\ntcl_port disabled\n"
                             << (workArea ? "" : "set WORKAREASIZE 0\n");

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
    if (ending.How != ChildEnding::Kind::Exited || ending.Code != 0 || output.find("** Verified OK **") == std::string::npos)
        throw std::runtime_error("the upload failed:\n" + output);
    if (device.ReadBytes(FlashInterface::UserFlash.base, image.size()) != image)
        throw std::runtime_error("the model's flash does not hold the image");
    const double bytes = static_cast<double>(image.size());
    return {static_cast<double>(target.Chain().Cycles()) / bytes, static_cast<double>(server.BytesReceived()) / bytes,
            wall.count()};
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
                    cost.cycles_per_byte, cost.bytes_per_byte, cost.seconds);
    }
    std::printf("%-22s %18.1f\n", "floor of MEM-AP writes", FloorCyclesPerWord / 4);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
