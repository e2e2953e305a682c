#pragma once
// "--help" for the tools: the full help on standard output, and one line that points to it
// when the arguments are wrong.
#include <iostream>
#include <string_view>

// True when "--help" or "-h" stands among the arguments.
inline bool HelpRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

// Prints the help; gives the exit status 0.
inline int ShowHelp(std::string_view help) {
    std::cout << help;
    return 0;
}

// Prints "<tool>: <problem> (see <tool> --help)" to standard error; gives the exit status 2.
inline int UsageError(std::string_view tool, std::string_view problem) {
    std::cerr << tool << ": " << problem << " (see " << tool << " --help)\n";
    return 2;
}
