// The cost of uploads through ST's library, here the project's double of it, run in the
// programmer helper as for the user: the double has no wire, so the figures are what it
// counts, library calls, bytes read, bytes programmed and sectors erased, and the wall time
// of each whole run, helper start and library load included. Uploads as quillmark-cli makes
// them, which read the device first and write only the 8 KB sectors that differ, against
// every sector (--all) and against the blind write that reads nothing.
// Not a test: it prints the figures.
//
//   vendor_upload_benchmark
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "DeviceSession.h"
#include "FakeInstallation.h"
#include "ImageParts.h"
#include "TestSupport.h"
#include "UploadProcedure.h"

using namespace quillmark;

namespace {

struct LibraryCounts {
    unsigned calls = 0;
    unsigned long long bytesRead = 0;
    unsigned long long bytesProgrammed = 0;
    unsigned sectorsErased = 0;
};

// The number after `key` in a line of the double's log.
unsigned long long NumberAfter(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + key.size(), nullptr, 0);
}

// What the double's log tells: one line per entry point called, beside the lines of its
// load, its unload and the erases inside downloadFile.
LibraryCounts CountCalls(const std::vector<std::string>& log) {
    LibraryCounts counts;
    for (const std::string& line : log) {
        if (line.starts_with("erased sectors ")) {
            counts.sectorsErased += static_cast<unsigned>(NumberAfter(line, "-") - NumberAfter(line, "sectors ") + 1);
            continue;
        }
        if (line.starts_with("load ") || line == "unload") continue;
        ++counts.calls;
        if (line.starts_with("readMemory ")) counts.bytesRead += NumberAfter(line, " size=");
        if (line.starts_with("downloadFile ")) counts.bytesProgrammed += NumberAfter(line, " fileSize=");
        if (line.starts_with("sectorErase "))
            counts.sectorsErased += static_cast<unsigned>(NumberAfter(line, "sectorNbr="));
    }
    return counts;
}

struct RunCost {
    LibraryCounts counts;
    double seconds;
};

enum class Write { Blind, All, Differing };

// An upload of `image` over a device holding `held`.
RunCost MeasureUpload(const test::Bytes& held, const test::Bytes& image, Write write) {
    test::FakeInstallation installation;
    installation.HoldImage(held);
    const std::string imagePath = installation.FilePath("image.bin");
    test::WriteBytes(imagePath, image);
    UploadFields fields;
    fields.FileOutput = imagePath;
    fields.CubeProgPath = installation.Folder();
    if (write != Write::Blind)
        fields.BeforeWrite = [&](std::span<const std::uint8_t> device, ProcedureHost& host) {
            return cli::SectorsToWrite(device, image, kFlashSectorSize, write == Write::All, host);
        };
    test::QuietHost host;
    const auto start = std::chrono::steady_clock::now();
    RunUploadProcedure(fields, host);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const test::Bytes flash = test::ReadBytes(installation.FlashPath());
    if (!std::equal(image.begin(), image.end(), flash.begin()))
        throw std::runtime_error("the double's flash does not hold the image");
    return {CountCalls(installation.Calls()), wall.count()};
}

// The stock image patched with the rows of `options`.
test::Bytes Patched(const test::TempFolder& folder, const std::vector<std::string>& options) {
    const std::string stock = folder.File("stock.bin");
    const std::string patched = folder.File("patched.bin");
    test::WriteBytes(stock, test::StockImage());
    std::vector<std::string> arguments = {"patch", stock, patched};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const test::CliResult result = test::RunCliWith(arguments);
    if (result.Status != 0) throw std::runtime_error("patch failed: " + result.Err);
    return test::ReadBytes(patched);
}

}  // namespace

int main() try {
    const test::TempFolder folder;
    const test::Bytes stock = test::StockImage();
    const test::Bytes patched = Patched(folder, {});
    const test::Bytes renamed = Patched(folder, {"--fw1-name", "MY FW"});
    const struct {
        const char* name;
        const test::Bytes& held;
        const test::Bytes& image;
        Write write;
    } runs[] = {
        {"blind write (before)", stock, patched, Write::Blind},
        {"full write (--all)", stock, patched, Write::All},
        {"stock to patched", stock, patched, Write::Differing},
        {"one row renamed", patched, renamed, Write::Differing},
        {"same image again", renamed, renamed, Write::Differing},
    };
    std::printf("Uploads of the 128 KB patched image through the programmer helper into the library double\n");
    std::printf("%-22s %14s %14s %16s %15s %8s\n", "", "library calls", "bytes read", "bytes programmed",
                "sectors erased", "wall s");
    for (const auto& run : runs) {
        const RunCost cost = MeasureUpload(run.held, run.image, run.write);
        std::printf("%-22s %14u %14llu %16llu %15u %8.3f\n", run.name, cost.counts.calls, cost.counts.bytesRead,
                    cost.counts.bytesProgrammed, cost.counts.sectorsErased, cost.seconds);
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
