#pragma once
// The upload procedure shared by the window and the command-line tool.
#include <string>

#include "ProcedureHost.h"

namespace quillmark {

struct UploadFields {
    std::string FileOutput;    // the patched image to write at 0x08000000
    std::string CubeProgPath;  // the STM32CubeProgrammer installation folder
    int ResetMode = 0;         // the selected reset-mode index; -1 when none is selected
};

// Runs the whole procedure against the host: busy state, log lines, the "DONE" box.
// A failure is logged ("", "ERROR", "", message) after the clean-ups and the busy state
// and then rethrown as quillmark::Error with the exact message.
void RunUploadProcedure(const UploadFields& fields, ProcedureHost& host);

}  // namespace quillmark
