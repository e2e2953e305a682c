#pragma once
// The patch procedure shared by the window and the command-line tool.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "ProcedureHost.h"

namespace quillmark {

// The texts of the window's fields, exactly as they stand (UTF-8).
struct PatchFields {
    std::string FileInput;
    std::string FileOutput;
    std::array<std::string, 4> FileSystemAddr;
    std::array<std::string, 4> FileSystemSize;
    std::array<std::string, 4> FirmwareAddr;
    std::array<std::string, 4> FirmwareName;
};

// Runs the whole procedure against the host: busy state, log lines, the "DONE" box, which
// lists the warnings of the written image's flash map one a line.
// A failure is logged ("", "ERROR", "", message) after the busy state ends and then
// rethrown as quillmark::Error with the exact message.
void RunPatchProcedure(const PatchFields& fields, std::span<const std::uint8_t> payload,
                       ProcedureHost& host);

}  // namespace quillmark
