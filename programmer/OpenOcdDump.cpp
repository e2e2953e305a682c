#include "OpenOcdDump.h"

#include "AtomicFile.h"
#include "ChildProcess.h"
#include "Error.h"
#include "OpenOcdCommand.h"
#include "OpenOcdOutput.h"
#include "PrivateCopy.h"
#include "UploadProcedure.h"

namespace quillmark {

std::vector<std::uint8_t> ReadFlashWithOpenOcd(const OpenOcdDumpFields& fields, ProcedureHost& host) {
    const std::string program = OpenOcdProgram(fields.Program);
    host.Log("");
    host.Log("OpenOCD connect ... (" + program + ", interface " + fields.Interface + ")");
    host.Log("");
    host.Log(ReadLine(fields.From, fields.Size));

    // OpenOCD writes what it reads into a file no one else can reach.
    const PrivateCopy file({});
    OpenOcdOutput output([](const std::string&) {});
    const ChildEnding ending = RunChildProcess(
        program, OpenOcdDumpArguments(fields.Interface, file.Path(), fields.From, fields.Size), fields.TimeLimit,
        [&](std::string_view piece) { output.Add(piece); }, [&] { return output.Flooded() || host.CancelRequested(); });
    output.Finish();
    if (ending.How == ChildEnding::Kind::Stopped && !output.Flooded())
        throw Error("Dump cancelled: OpenOCD was ended before it had read the flash");
    if (const auto failure = OpenOcdDumpFailure(output, ending, fields.TimeLimit)) throw Error(*failure);
    std::vector<std::uint8_t> bytes = ReadWholeFile(file.Path());
    if (bytes.size() != fields.Size)
        throw Error("OpenOCD read " + std::to_string(bytes.size()) + " bytes instead of " +
                    std::to_string(fields.Size));
    return bytes;
}

std::vector<std::uint8_t> ReadWithOpenOcd(const OpenOcdDumpFields& fields, ProcedureHost& host) {
    host.Log("DUMP ...");
    std::vector<std::uint8_t> bytes = ReadFlashWithOpenOcd(fields, host);
    host.Log("");
    host.Log("DONE");
    return bytes;
}

}  // namespace quillmark
