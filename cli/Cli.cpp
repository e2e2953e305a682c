#include "Cli.h"

#include <exception>
#include <iomanip>

#include "CommandTable.h"

namespace quillmark::cli {
namespace {

void PrintOverview(std::ostream& stream) {
    stream << "Usage: quillmark-cli COMMAND [ARGUMENTS]\n\n"
              "Installs the homebrew menu into a Game & Watch stock image.\n\n"
              "Commands:\n";
    for (const CliCommand* command : CommandTable())
        stream << "  " << std::left << std::setw(9) << command->Name << command->Summary << '\n';
    stream << "\nRun \"quillmark-cli COMMAND --help\" for a command's arguments.\n";
}

const CliCommand* FindCommand(const std::string& name) {
    for (const CliCommand* command : CommandTable())
        if (command->Name == name) return command;
    return nullptr;
}

}  // namespace

int ReportUsageError(const CliCommand& command, const std::string& problem, CliContext& context) {
    context.Err << "quillmark-cli " << command.Name << ": " << problem << "\n\n" << command.Help;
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
    const CliCommand* command = FindCommand(arguments[0]);
    if (command == nullptr) {
        err << "quillmark-cli: unknown command \"" << arguments[0] << "\"\n\n";
        PrintOverview(err);
        return kExitUsage;
    }
    CliContext context{out, err};
    try {
        return command->Run(*command, {arguments.begin() + 1, arguments.end()}, context);
    } catch (const std::exception& error) {
        out.flush();
        err << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace quillmark::cli
