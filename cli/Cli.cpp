#include "Cli.h"

#include <algorithm>
#include <exception>
#include <iomanip>

#include "CommandTable.h"
#include "Error.h"
#include "HomebrewMenu.h"
#include "ImageReport.h"
#include "PayloadLayout.h"
#include "QuillmarkVersion.h"

namespace quillmark::cli {
namespace {

void PrintOverview(std::ostream& stream) {
    stream << "Usage: quillmark-cli COMMAND [ARGUMENTS]\n\n"
              "Installs the homebrew menu into a Game & Watch stock image.\n\n"
              "Commands:\n";
    std::size_t width = 0;  // the summaries line up two blanks behind the longest name
    for (const CliCommand* command : CommandTable()) width = std::max(width, command->Name.size() + 2);
    for (const CliCommand* command : CommandTable())
        stream << "  " << std::left << std::setw(static_cast<int>(width)) << command->Name << command->Summary << '\n';
    stream << "\nRun \"quillmark-cli COMMAND --help\" for a command's arguments, and\n"
              "\"quillmark-cli --version\" for the versions of the tool and of the menu it installs.\n";
}

// The tool's version, and the payload it carries: built from the same release, told apart
// from other builds by its length and CRC-32.
void PrintVersion(std::ostream& stream) {
    const std::span<const std::uint8_t> payload = HomebrewMenuPayload();
    stream << "quillmark-cli " QUILLMARK_VERSION_TEXT "\n"
           << "homebrew menu payload " QUILLMARK_VERSION_TEXT " (" << ImageFacts(payload);
    if (payload.size() > kMenuConfigVersionOffset)
        stream << ", configuration block version " << int{payload[kMenuConfigVersionOffset]};
    stream << ")\n";
}

const CliCommand* FindCommand(const std::string& name) {
    for (const CliCommand* command : CommandTable())
        if (command->Name == name) return command;
    return nullptr;
}

}  // namespace

int ReportUsageError(const CliCommand& command, const std::string& problem, CliContext& context) {
    context.Err << "quillmark-cli " << command.Name << ": " << problem << " (see quillmark-cli " << command.Name
                << " --help)\n";
    return kExitUsage;
}

int ShowHelp(const CliCommand& command, CliContext& context) {
    context.Out << command.Help;
    return kExitSuccess;
}

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        PrintOverview(err);
        return kExitUsage;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h") {
        PrintOverview(out);
        return kExitSuccess;
    }
    if (arguments[0] == "--version") {
        PrintVersion(out);
        return kExitSuccess;
    }
    const CliCommand* command = FindCommand(arguments[0]);
    if (command == nullptr) {
        err << "quillmark-cli: unknown command \"" << arguments[0] << "\" (see quillmark-cli --help)\n";
        return kExitUsage;
    }
    CliContext context{out, err};
    const auto fail = [&](const char* message, ErrorKind kind) {
        out.flush();
        err << message << '\n';
        if (const std::string advice = command->Advice ? command->Advice(kind) : std::string(); !advice.empty())
            err << "Advice: " << advice << '\n';
        return kExitFailure;
    };
    try {
        return command->Run(*command, {arguments.begin() + 1, arguments.end()}, context);
    } catch (const Error& error) {
        return fail(error.what(), error.Kind());
    } catch (const std::exception& error) {
        return fail(error.what(), ErrorKind::Plain);
    }
}

}  // namespace quillmark::cli
