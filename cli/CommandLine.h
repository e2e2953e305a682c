#pragma once
// Splitting a subcommand's arguments into positionals and "--name value" options.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmark::cli {

struct CommandLine {
    std::vector<std::string> Positionals;
    std::map<std::string, std::string> Options;                // by name without the dashes
    std::map<std::string, std::vector<std::string>> Repeated;  // repeatable options' values, in order
    std::set<std::string> Flags;                               // the flags given, by name without the dashes
    bool HelpRequested = false;                                // "--help" or "-h"
    std::string Problem;                                       // not empty: the arguments are wrong
};

// Options take a value, as "--name value" or "--name=value"; an empty value is a value.
// Flags ("--name") take none. "--" ends the options. Names outside optionNames,
// flagNames and repeatableNames, a missing value, a flag with a value and an option
// given twice are problems; an option of repeatableNames may be given any number of times.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::set<std::string>& optionNames,
                             const std::set<std::string>& flagNames = {},
                             const std::set<std::string>& repeatableNames = {});

// The value of option `name`, when it was given.
std::optional<std::string> GivenValue(const CommandLine& commandLine, const std::string& name);
// The value of option `name`, or `otherwise` when it was not given.
std::string OptionOf(const CommandLine& commandLine, const std::string& name, const std::string& otherwise);

}  // namespace quillmark::cli
