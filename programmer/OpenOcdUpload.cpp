#include "OpenOcdUpload.h"

#include "ChildProcess.h"
#include "Common.h"
#include "Error.h"
#include "OpenOcdCommand.h"
#include "OpenOcdOutput.h"
#include "Platform.h"
#include "UploadProcedure.h"
#include "VendorProgress.h"

namespace quillmark {
namespace {

void ReportPhase(OpenOcdPhase phase, const std::string& line, ProcedureHost& host) {
    host.Log(line.substr(3, line.size() - 6));  // without the "** " and " **" around it
    VendorProgressListener* progress = CurrentVendorProgressListener();
    if (progress == nullptr) return;
    if (phase == OpenOcdPhase::ProgrammingStarted) progress->ProgressStarted();
    progress->ProgressAdvanced(static_cast<int>(phase) + 1, kOpenOcdPhaseCount);
}

void Upload(const OpenOcdUploadFields& fields, ProcedureHost& host) {
    host.Log("UPLOAD ...");
    const std::string program = OpenOcdProgram(fields.Program);
    const std::vector<std::string> arguments = OpenOcdArguments(fields.Interface, fields.FileOutput);
    host.Log("");
    host.Log("OpenOCD connect ... (" + program + ", interface " + fields.Interface + ")");
    host.Log("");
    host.Log(UploadWriteLine(GetFileSize(fields.FileOutput)));

    OpenOcdOutput output([&](const std::string& line) {
        if (const auto phase = PhaseOfLine(line)) ReportPhase(*phase, line, host);
    });
    const ChildEnding ending = RunChildProcess(
        program, arguments, fields.TimeLimit, [&](std::string_view piece) { output.Add(piece); },
        [&] { return output.Flooded(); });
    output.Finish();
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
        throw Error("OpenOCD is not installed: install the package \"openocd\" (on Debian: apt install openocd), "
                    "or name the program with --openocd PATH");
    return found;
}

void RunOpenOcdUploadProcedure(const OpenOcdUploadFields& fields, ProcedureHost& host) {
    RunHostedUpload(host, [&] { Upload(fields, host); });
}

}  // namespace quillmark
