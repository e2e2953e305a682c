#pragma once
// The command-line options that choose and set up a programmer, shared by the commands
// that reach the device.
#include <string>
#include <vector>

#include "CommandLine.h"

namespace quillmark::cli {

// The options that belong to one way of reaching the device only.
extern const std::vector<std::string> kCubeProgOptions;
extern const std::vector<std::string> kOpenOcdOptions;

// The index of a name of the window's reset-mode list in any letter case; -1 when it
// names none.
int ResetModeIndex(const std::string& name);

// The first option of `names` given on the command line; empty when none is.
std::string GivenOption(const CommandLine& commandLine, const std::vector<std::string>& names);

// The programmer that --programmer names (ST's library by default) and the reset mode for
// it; Problem, when not empty, tells what of them the command line gets wrong.
struct ProgrammerChoice {
    bool OpenOcd = false;
    int ResetMode = 0;
    std::string Problem;
};
ProgrammerChoice ChooseProgrammer(const CommandLine& commandLine);

// Raises the message that names the missing library and the way without it.
void CheckVendorLibraryPresent(const std::string& installFolder);

}  // namespace quillmark::cli
