#include "CommandLine.h"

namespace quillmark::cli {
namespace {

// A lone "-" and an empty argument count as positionals.
bool IsOptionLike(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::set<std::string>& optionNames,
                             const std::set<std::string>& flagNames, const std::set<std::string>& repeatableNames) {
    CommandLine result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size() && result.Problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !IsOptionLike(argument)) {
            result.Positionals.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            result.HelpRequested = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string spelled = argument.substr(0, equals);
        const std::string name = spelled.starts_with("--") ? spelled.substr(2) : std::string();
        if (flagNames.count(name)) {
            if (equals != std::string::npos)
                result.Problem = "option " + spelled + " takes no value";
            else if (!result.Flags.insert(name).second)
                result.Problem = "option " + spelled + " is given twice";
        } else if (!optionNames.count(name) && !repeatableNames.count(name)) {
            result.Problem = "unknown option " + spelled;
        } else if (result.Options.count(name)) {
            result.Problem = "option " + spelled + " is given twice";
        } else if (equals == std::string::npos && i + 1 >= arguments.size()) {
            result.Problem = "option " + spelled + " needs a value";
        } else {
            const std::string value = equals != std::string::npos ? argument.substr(equals + 1) : arguments[++i];
            if (repeatableNames.count(name))
                result.Repeated[name].push_back(value);
            else
                result.Options[name] = value;
        }
    }
    return result;
}

std::optional<std::string> GivenValue(const CommandLine& commandLine, const std::string& name) {
    const auto found = commandLine.Options.find(name);
    return found != commandLine.Options.end() ? std::optional(found->second) : std::nullopt;
}

std::string OptionOf(const CommandLine& commandLine, const std::string& name, const std::string& otherwise) {
    return GivenValue(commandLine, name).value_or(otherwise);
}

}  // namespace quillmark::cli
