#pragma once
// The upload procedure shared by the window and the command-line tool.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ProcedureHost.h"

namespace quillmark {

// Where the patched image goes in the device's internal flash.
inline constexpr std::uint32_t kUploadAddress = 0x08000000;

// Handed what the sectors the file touches hold before anything is written (the file
// starting SectorsTouched(...).FileOffset bytes into them), answers the sectors to write
// (numbered from the first of them; none: nothing is written) or refuses the write by
// raising a quillmark::Error. A sector written holds the file's bytes and, around them,
// what it held before.
using SectorChoice = std::function<std::vector<unsigned>(std::span<const std::uint8_t> held, ProcedureHost& host)>;

struct UploadFields {
    std::string FileOutput;                  // the file to write, the patched image unless Address says otherwise
    std::string CubeProgPath;                // the STM32CubeProgrammer installation folder
    int ResetMode = 0;                       // the selected reset-mode index; -1 when none is selected
    std::uint32_t Address = kUploadAddress;  // where the file goes
    // When set, the sectors the file touches are read first and only those it answers are
    // erased and written, then all of them read back and compared with the file and the
    // bytes around it that they kept.
    SectorChoice BeforeWrite = {};
    // The text of the closing box; "DONE" when unset.
    std::function<std::string()> DoneText = {};
};

// Runs the whole procedure against the host: busy state, log lines, the "DONE" box. A run
// the host cancels before the write (ProcedureHost::WriteStarts) fails with
// kUploadCancelled after the clean-ups: the target is reset and disconnected unwritten.
// A failure is logged ("", "ERROR", "", message) after the clean-ups and the busy state
// and then rethrown as quillmark::Error with the exact message.
void RunUploadProcedure(const UploadFields& fields, ProcedureHost& host);

// The failure of an upload that was asked to stop before its write started.
inline constexpr char kUploadCancelled[] = "Upload cancelled before the write: the device's flash was not changed";

// "WRITE 08000000 - <end> ...", the end computed in 64 bits so that an empty file ends
// just before the start.
std::string UploadWriteLine(std::uint64_t fileSize, std::uint32_t address = kUploadAddress);

// "READ <from> - <end> ...".
std::string ReadLine(std::uint32_t from, std::uint32_t size);

struct CubeProgReadFields {
    std::string CubeProgPath;  // the STM32CubeProgrammer installation folder
    int ResetMode = 0;         // the reset-mode index, as UploadFields
    std::uint32_t From = kUploadAddress;
    std::uint32_t Size = 0x20000;
};

// Logs the connect, the probe's details and the READ line, reads the range through the
// vendor library and disconnects; nothing on the device changes. A request to stop before
// the connect cancels it. A failure is a quillmark::Error telling why.
std::vector<std::uint8_t> ReadFlashWithCubeProg(const CubeProgReadFields& fields, ProcedureHost& host);

}  // namespace quillmark
