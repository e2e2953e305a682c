#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace quillmark::cli {

// Runs quillmark-cli with the arguments behind the program's name; gives the exit status.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace quillmark::cli
