// The reading of a library's DT_NEEDED names on any bytes: it ends, gives the same names
// every time, and every name is a NUL-free text of bounded length.
#include <sstream>
#include <string>

#include "ElfDependencies.h"
#include "FuzzTarget.h"

using quillmark::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream first(bytes);
    const std::vector<std::string> names = quillmark::ElfNeededLibraries(first);
    std::istringstream second(bytes);
    Require(quillmark::ElfNeededLibraries(second) == names, "the same names on a second reading");
    for (const std::string& name : names) {
        Require(name.find('\0') == std::string::npos, "a name holds no NUL", name);
        Require(name.size() < 4096, "a name is shorter than 4096 bytes", name);
    }
    return 0;
}
