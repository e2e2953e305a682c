#pragma once
// Runs quillmark-cli in-process and keeps what it printed, or runs a command line on a
// terminal and keeps what the screen showed.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "TestSupport.h"

namespace quillmark::test {

struct CliResult {
    int Status;
    std::string Out;
    std::string Err;
};

inline CliResult RunCliWith(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunCli(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Whether script(1), which gives a command a pseudo-terminal, is installed.
inline bool TerminalAvailable() { return std::system("command -v script >/dev/null 2>&1") == 0; }

// Runs the command line on the pseudo-terminal of script(1), where standard output and
// standard error land on one screen: the output is what the screen showed.
inline ShellResult RunOnATerminal(const std::string& commandLine) {
    return RunShellCommand("script -qec '" + commandLine + "' /dev/null < /dev/null");
}

}  // namespace quillmark::test
