#pragma once
// The enabling rule of "Patch" and "Upload": each is enabled exactly when nothing it
// needs is missing, and a disabled one says, one reason a line, what is.
#include <string>
#include <vector>

namespace quillmark {

struct ActionButton {
    bool enabled = false;
    std::vector<std::string> missing;  // empty exactly when enabled
    // The reasons one a line: the tooltip of a disabled button, empty for an enabled one.
    std::string Tooltip() const;
};

struct ActionButtons {
    ActionButton patch;
    ActionButton upload;
};

// From the texts of the three path fields, taken as they stand. "Patch" needs an existing
// input file and any output text; "Upload" an existing output file and the vendor library
// in the STM32CubeProgrammer folder. Without the library, when openocd is on PATH, the
// upload's reasons end in a pointer to quillmark-cli upload --programmer openocd.
ActionButtons ComputeActionButtons(const std::string& fileInput, const std::string& fileOutput,
                                   const std::string& cubeProgPath);

}  // namespace quillmark
