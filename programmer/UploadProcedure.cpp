#include "UploadProcedure.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "AtomicFile.h"
#include "Common.h"
#include "CubeProg.h"
#include "Error.h"
#include "HexText.h"
#include "ImageBytes.h"
#include "ImageParts.h"
#include "PrivateCopy.h"
#include "ReadProtection.h"
#include "RunProcedure.h"
#include "SectorProgress.h"
#include "UploadAdvice.h"

namespace quillmark {

namespace {

// Runs `body`, then `cleanup`, also when `body` fails. When the clean-up fails after a
// failure of `body`, both are told: the first with its advice (a failed write may have left
// a partial image), then the clean-up's, whose kind the error keeps.
template <typename Body, typename Cleanup>
void WithCleanup(Body&& body, Cleanup&& cleanup) {
    try {
        body();
    } catch (const Error& failure) {
        try {
            cleanup();
        } catch (const Error& cleanupFailure) {
            throw Error(cleanupFailure.Kind(), WithUploadAdvice(failure) + "\n" + cleanupFailure.what());
        }
        throw;
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

void Disconnect(TCubeProg& cubeProg, ProcedureHost& host) {
    host.Log("");
    host.Log("ST-LINK disconnect ...");
    cubeProg.Close();
}

void LogProbeDetails(const TCubeProg& cubeProg, ProcedureHost& host) {
    host.Log("Serial Number    = " + cubeProg.SerialNumber());
    host.Log("Firmware Version = " + cubeProg.FirmwareVersion());
    host.Log("Target Voltage   = " + cubeProg.TargetVoltage());
    host.Log("Frequency        = " + std::to_string(cubeProg.Frequency()) + " kHz");
}

// The connection's progress goes to `progress` while the guard lives, and nowhere after it.
class FollowedProgress {
public:
    FollowedProgress(TCubeProg& cubeProg, TCubeProg::LibraryProgress progress) : FCubeProg(cubeProg) {
        cubeProg.FollowProgress(std::move(progress));
    }
    ~FollowedProgress() { FCubeProg.FollowProgress({}); }
    FollowedProgress(const FollowedProgress&) = delete;
    FollowedProgress& operator=(const FollowedProgress&) = delete;

private:
    TCubeProg& FCubeProg;
};

// Writes the parts one after the other, each erased by the library and verified as it is
// written, the library's progress telling where the write is in the sectors. A part failing
// after others were written tells which sectors hold the image and which do not, below the
// library's message.
void WriteParts(TCubeProg& cubeProg, const std::vector<ImagePart>& parts, SectorProgress& progress) {
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        const auto index = static_cast<std::size_t>(part - parts.begin());
        progress.Writing(index);
        const FollowedProgress following(cubeProg, [&progress, index](std::int32_t current, std::int32_t total) {
            progress.Writing(index, current, total);
        });
        try {
            cubeProg.WriteMemory(part->Path, part->Address, false, true);
        } catch (const Error& error) {
            if (part == parts.begin()) throw;
            throw Error(error.Kind(), std::string(error.what()) +
                                          "\nWritten before the failure: " + SectorsText({parts.begin(), part}) +
                                          "; not written: " + SectorsText({part, parts.end()}));
        }
    }
}

// Before the flash is read: a read-protected device refuses every access to its flash, and
// the library would only say that a read failed.
void RefuseReadProtectedDevice(TCubeProg& cubeProg) {
    std::uint8_t status[4];
    cubeProg.ReadMemory(kFlashOptionStatusAddress, sizeof status, status);
    if (ReadProtected(ReadLongLE(status, 0))) throw Error(kReadProtectedMessage);
}

// Logs the READ line and reads `size` bytes from `from`, once the device is known not to be
// read-protected.
std::vector<std::uint8_t> ReadFlash(TCubeProg& cubeProg, std::uint32_t from, std::uint32_t size, ProcedureHost& host) {
    host.Log(ReadLine(from, size));
    RefuseReadProtectedDevice(cubeProg);
    std::vector<std::uint8_t> bytes(size);
    cubeProg.ReadMemory(from, size, bytes.data());
    return bytes;
}

// Reads the range the image went to back and compares it with the image.
void VerifyImage(TCubeProg& cubeProg, const std::vector<std::uint8_t>& image, std::uint32_t address,
                 SectorProgress& progress, ProcedureHost& host) {
    progress.Verifying();
    std::vector<std::uint8_t> held(image.size());
    {
        const FollowedProgress following(
            cubeProg, [&progress](std::int32_t current, std::int32_t total) { progress.Verifying(current, total); });
        cubeProg.ReadMemory(address, static_cast<std::uint32_t>(held.size()), held.data());
    }
    if (held != image)
        throw Error(address == kUploadAddress
                        ? "Verify failed: the device's image area differs from the image after the write"
                        : "Verify failed: the device's flash from " + Hex8(address) +
                              " differs from the file after the write");
    host.Log("Verified OK");
}

// The write of an upload that reads first: only the chosen sectors, each with the file's
// bytes in what it held, then the verify of all the sectors the file touches.
void WriteChangedSectors(TCubeProg& cubeProg, const UploadFields& fields, ProcedureHost& host) {
    const std::vector<std::uint8_t> image = ReadWholeFile(fields.FileOutput);
    const SectorSpan span = SectorsTouched(fields.Address, image.size());
    const std::vector<std::uint8_t> held = ReadFlash(cubeProg, span.Address, span.Size, host);
    const std::vector<unsigned> sectors = fields.BeforeWrite(held, host);
    if (sectors.empty()) {
        host.Log("Nothing written: the device holds the image already");
        return;
    }
    const std::vector<std::uint8_t> merged = WithFileInPlace(held, image, span.FileOffset);
    const PrivateCopy mergedFile(merged);
    const ImageParts parts = PartsOf(mergedFile.Path(), span.Address, sectors);
    if (!host.WriteStarts()) throw Error(kUploadCancelled);
    host.Log(UploadWriteLine(image.size(), fields.Address) + " (" + SectorsText(parts.Writes) + ")");
    SectorProgress progress(host, parts.Writes);
    WriteParts(cubeProg, parts.Writes, progress);
    VerifyImage(cubeProg, merged, span.Address, progress, host);
}

void Upload(const UploadFields& fields, ProcedureHost& host) {
    host.Log("UPLOAD ...");
    // Only the low 8 bits of the index count: no selection (-1) becomes 255.
    TCubeProg cubeProg(fields.CubeProgPath, static_cast<std::uint8_t>(fields.ResetMode));
    host.Log("");
    host.Log("ST-LINK connect ...");
    if (host.CancelRequested()) throw Error(kUploadCancelled);
    cubeProg.Open();
    WithCleanup(
        [&] {
            host.Log("");
            LogProbeDetails(cubeProg, host);
            WithCleanup(
                [&] {
                    host.Log("");
                    if (fields.BeforeWrite) {
                        WriteChangedSectors(cubeProg, fields, host);
                        return;
                    }
                    if (!host.WriteStarts()) throw Error(kUploadCancelled);
                    const std::uint64_t size = GetFileSize(fields.FileOutput);
                    host.Log(UploadWriteLine(size, fields.Address));
                    const std::vector<ImagePart> whole = {WholeFilePart(fields.FileOutput, fields.Address, size)};
                    SectorProgress progress(host, whole);
                    WriteParts(cubeProg, whole, progress);
                },
                [&] {
                    host.Log("");
                    host.Log("ST-LINK reset ...");
                    cubeProg.Reset();
                });
        },
        [&] { Disconnect(cubeProg, host); });
    host.Log("");
    host.Log("DONE");
}

}  // namespace

std::string ReadLine(std::uint32_t from, std::uint32_t size) {
    char line[40];
    std::snprintf(line, sizeof line, "READ %08X - %08X ...", from, static_cast<std::uint32_t>(from + size - 1));
    return line;
}

std::vector<std::uint8_t> ReadFlashWithCubeProg(const CubeProgReadFields& fields, ProcedureHost& host) {
    TCubeProg cubeProg(fields.CubeProgPath, static_cast<std::uint8_t>(fields.ResetMode));
    host.Log("");
    host.Log("ST-LINK connect ...");
    if (host.CancelRequested()) throw Error("Dump cancelled before the connect");
    cubeProg.Open();
    std::vector<std::uint8_t> bytes;
    WithCleanup(
        [&] {
            host.Log("");
            LogProbeDetails(cubeProg, host);
            host.Log("");
            bytes = ReadFlash(cubeProg, fields.From, fields.Size, host);
        },
        [&] { Disconnect(cubeProg, host); });
    return bytes;
}

std::string UploadWriteLine(std::uint64_t fileSize, std::uint32_t address) {
    const std::uint64_t end = std::uint64_t{address} + fileSize - 1;
    char line[64];
    std::snprintf(line, sizeof line, "WRITE %.8" PRIX64 " - %.8" PRIX64 " ...", std::uint64_t{address}, end);
    return line;
}

void RunUploadProcedure(const UploadFields& fields, ProcedureHost& host) {
    RunProcedure(
        host, [&] { Upload(fields, host); }, fields.DoneText);
}

}  // namespace quillmark
