#pragma once
// Runs quillmark-cli in-process and keeps what it printed.
#include <sstream>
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

}  // namespace quillmark::test
