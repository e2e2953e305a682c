// POSIX: arguments and terminals carry the bytes as they are; file names are UTF-8 already.
#include "ProcessText.h"

#include <sys/stat.h>
#include <unistd.h>

#include "SystemEncoding.h"

namespace quillmark::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void UseUtf8Console() {}

PathText PathAsUtf8(const std::string& path) {
    const std::string utf8 = FromSystemEncoding(path);
    return {utf8, ToSystemEncoding(utf8) == path};
}

bool NamesStandardOutput(const std::string& path) {
    struct stat named {
    }, output{};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 && named.st_dev == output.st_dev &&
           named.st_ino == output.st_ino;
}

}  // namespace quillmark::cli
