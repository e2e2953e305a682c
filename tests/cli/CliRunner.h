#pragma once
// Runs quillmark-cli in-process and keeps what it printed, or runs a command line on a
// terminal and keeps what the screen showed.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cli.h"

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

struct TerminalResult {
    int Status;  // as pclose gives it: 0 when the command succeeded
    std::string Screen;
};

// Runs the command line on the pseudo-terminal of script(1), where standard output and
// standard error land on one screen.
inline TerminalResult RunOnATerminal(const std::string& commandLine) {
    const std::string command = "script -qec '" + commandLine + "' /dev/null < /dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string screen;
    char buffer[512];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) screen.append(buffer, count);
    const int status = pclose(pipe);
    return {status, screen};
}

}  // namespace quillmark::test
