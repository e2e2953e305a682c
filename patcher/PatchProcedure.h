#pragma once
// The patch procedure shared by the window and the command-line tool.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// What a successful run wrote: the output's bytes, and where the stock dump was kept when
// the output replaced the input file itself (empty otherwise).
struct PatchOutcome {
    std::vector<std::uint8_t> Image;
    std::string StockCopy;
};

// Runs the whole procedure against the host: busy state, log lines, the "DONE" box, which
// names the kept stock dump and lists the warnings of the written image's flash map one a
// line. An output that names the input file itself first gets the input kept beside it
// (NAME.stock, or NAME.stock-2 and on when that exists): the stock dump is the user's way
// back and the only input a patch takes.
// A failure is logged ("", "ERROR", "", message) after the busy state ends and then
// rethrown as quillmark::Error with the exact message.
// The line that names the kept stock dump: "The stock dump is kept as \"<path>\"."
std::string StockCopyNote(const std::string& stockCopy);

PatchOutcome RunPatchProcedure(const PatchFields& fields, std::span<const std::uint8_t> payload, ProcedureHost& host);

}  // namespace quillmark
