#pragma once
// One subcommand of quillmark-cli.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Error.h"

namespace quillmark::cli {

struct CliContext {
    std::ostream& Out;
    std::ostream& Err;
};

// Exit statuses of the tool.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // the command ran and failed; its message is on standard error
constexpr int kExitUsage = 2;    // the command line is wrong; one line on standard error says how

struct CliCommand {
    std::string_view Name;
    std::string_view Summary;  // one line for the overview
    std::string_view Help;     // the full text of "COMMAND --help", usage line first
    // Gets the arguments behind the command's name. A failure is a quillmark::Error.
    int (*Run)(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context);
    // The advice for a failure of this kind, printed on the line under its message as
    // "Advice: ..."; none when absent or empty.
    std::string (*Advice)(ErrorKind kind) = nullptr;
};

// Prints "quillmark-cli NAME: problem (see quillmark-cli NAME --help)" to standard error.
int ReportUsageError(const CliCommand& command, const std::string& problem, CliContext& context);

// Prints the command's help to standard output.
int ShowHelp(const CliCommand& command, CliContext& context);

}  // namespace quillmark::cli
