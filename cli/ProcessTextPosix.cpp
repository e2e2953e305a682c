// POSIX: arguments and terminals carry the bytes as they are; file names are UTF-8 already.
#include "ProcessText.h"

namespace quillmark::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void UseUtf8Console() {}

}  // namespace quillmark::cli
