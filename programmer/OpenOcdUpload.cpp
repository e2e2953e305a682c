#include "OpenOcdUpload.h"

#include <optional>
#include <utility>

#include "AtomicFile.h"
#include "ChildProcess.h"
#include "Common.h"
#include "DumpCheck.h"
#include "Error.h"
#include "ImageParts.h"
#include "OpenOcdCommand.h"
#include "OpenOcdDump.h"
#include "OpenOcdOutput.h"
#include "Platform.h"
#include "PrivateCopy.h"
#include "ProgrammerPlatform.h"
#include "RunProcedure.h"
#include "SectorProgress.h"
#include "UploadProcedure.h"

namespace quillmark {
namespace {

// The write line comes when OpenOCD starts writing: a connection or a probe that fails
// before then has written nothing. The progress follows the parts OpenOCD has written, then
// the verify.
void ReportPhase(OpenOcdPhase phase, const std::string& line, std::uint64_t imageSize, std::uint32_t address,
                 SectorProgress& progress, ProcedureHost& host) {
    if (phase == OpenOcdPhase::ProgrammingStarted) host.Log(UploadWriteLine(imageSize, address));
    host.Log(line.substr(3, line.size() - 6));  // without the "** " and " **" around it
    if (phase == OpenOcdPhase::ProgrammingStarted) progress.Writing(0);
    if (phase == OpenOcdPhase::VerifyStarted) progress.Verifying();
}

// OpenOCD ended on a request to stop, before or just as it announced the write.
constexpr char kCancelledBeforeProgramming[] =
    "Upload cancelled: OpenOCD was ended before programming; the device's flash was not changed";
constexpr char kCancelledAsProgrammingBegan[] =
    "Upload cancelled: OpenOCD was ended as it began programming; the flash may hold a partial image: upload the "
    "image again";

// What the sectors the file touches are to hold, once the device has told what they hold,
// and the sectors of them to write.
struct MergedWrite {
    std::vector<std::uint8_t> Bytes;  // what they hold after the write
    std::vector<unsigned> Sectors;
};

// Takes what the sectors the file touches hold, reading only those whose CRC-32 differs
// from the file's bytes on erased flash, and hands them to BeforeWrite, which answers the
// sectors to write; a request to stop meanwhile cancels the upload before anything is
// written.
MergedWrite CheckWhatTheDeviceHolds(const OpenOcdUploadFields& fields, const SectorSpan& span, ProcedureHost& host) {
    const std::vector<std::uint8_t> file = ReadWholeFile(fields.FileOutput);
    const std::vector<std::uint8_t> erased(span.Size, 0xFF);
    std::vector<std::uint8_t> held;
    try {
        held =
            ReadWhereItDiffersWithOpenOcd({fields.Program, fields.Interface, span.Address, span.Size, fields.TimeLimit},
                                          WithFileInPlace(erased, file, span.FileOffset), host);
    } catch (const Error&) {
        if (host.CancelRequested()) throw Error(kUploadCancelled);
        throw;
    }
    std::vector<unsigned> sectors = fields.BeforeWrite(held, host);
    return {WithFileInPlace(held, file, span.FileOffset), std::move(sectors)};
}

void Upload(const OpenOcdUploadFields& fields, ProcedureHost& host) {
    host.Log("UPLOAD ...");
    const std::string program = OpenOcdProgram(fields.Program);
    // Without BeforeWrite the file goes as it is; with it, the sectors it touches, merged.
    std::string written = fields.FileOutput;
    std::uint32_t writtenAt = fields.Address;
    std::optional<PrivateCopy> merged;
    ImageParts parts{{}, {{fields.FileOutput, fields.Address}}};
    if (fields.BeforeWrite) {
        const SectorSpan span = SectorsTouched(fields.Address, GetFileSize(fields.FileOutput));
        const MergedWrite write = CheckWhatTheDeviceHolds(fields, span, host);
        if (write.Sectors.empty()) {
            host.Log("Nothing written: the device holds the image already");
            return;
        }
        merged.emplace(write.Bytes);
        written = merged->Path();
        writtenAt = span.Address;
        parts = PartsOf(written, writtenAt, write.Sectors);
    }
    std::vector<OpenOcdWrite> writes;
    for (const ImagePart& part : parts.Writes) writes.push_back({part.Path, part.Address});
    const std::vector<std::string> arguments = OpenOcdArguments(fields.Interface, written, writes, writtenAt);
    host.Log("");
    host.Log("OpenOCD connect ... (" + program + ", interface " + fields.Interface + ")");
    host.Log("");
    const std::uint64_t imageSize = GetFileSize(fields.FileOutput);
    if (!fields.BeforeWrite) parts.Writes.front() = WholeFilePart(fields.FileOutput, fields.Address, imageSize);
    if (host.CancelRequested()) throw Error(kUploadCancelled);

    // Until OpenOCD announces the write, a request to stop ends it; from then on the write
    // goes on to its end.
    bool writing = false;
    bool cancelled = false;
    SectorProgress progress(host, parts.Writes);
    std::size_t partsWritten = 0;
    OpenOcdOutput output([&](const std::string& line) {
        if (line == kOpenOcdPartWritten) return progress.Writing(++partsWritten);
        const auto phase = PhaseOfLine(line);
        if (!phase) return;
        if (*phase == OpenOcdPhase::ProgrammingStarted) cancelled = !(writing = host.WriteStarts());
        ReportPhase(*phase, line, imageSize, fields.Address, progress, host);
    });
    const ChildEnding ending = RunChildProcess(
        program, arguments, fields.TimeLimit, [&](std::string_view piece) { output.Add(piece); },
        [&] { return output.Flooded() || cancelled || (!writing && host.CancelRequested()); });
    output.Finish();
    if (ending.How == ChildEnding::Kind::Stopped && !output.Flooded())
        throw Error(cancelled ? kCancelledAsProgrammingBegan : kCancelledBeforeProgramming);
    if (const auto failure = OpenOcdFailure(output, ending, fields.TimeLimit)) throw Error(*failure);
    host.Log("");
    host.Log("DONE");
}

}  // namespace

std::string OpenOcdProgram(const std::string& given) {
    if (!given.empty()) {
        if (!platform::IsExistingFile(given)) throw Error("No OpenOCD program at \"" + given + "\"");
        return given;
    }
    const std::string found = platform::FindProgramOnPath("openocd");
    if (found.empty())
        throw Error(std::string("OpenOCD is not installed: ") + platform::kInstallOpenOcdAdvice +
                    ", or name the program with --openocd PATH");
    return found;
}

void RunOpenOcdUploadProcedure(const OpenOcdUploadFields& fields, ProcedureHost& host) {
    RunProcedure(host, [&] { Upload(fields, host); });
}

}  // namespace quillmark
