// The reading of a library's DT_NEEDED and DT_SONAME names on any bytes: it ends, gives
// the same names every time, and every name is a NUL-free text of bounded length.
#include <sstream>
#include <string>
#include <vector>

#include "ElfDependencies.h"
#include "FuzzTarget.h"

using quillmark::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream first(bytes);
    const quillmark::ElfLibraryNames names = quillmark::ReadElfLibraryNames(first);
    std::istringstream second(bytes);
    const quillmark::ElfLibraryNames again = quillmark::ReadElfLibraryNames(second);
    Require(again.Needed == names.Needed && again.Soname == names.Soname, "the same names on a second reading");
    std::vector<std::string> all = names.Needed;
    if (names.Soname) all.push_back(*names.Soname);
    for (const std::string& name : all) {
        Require(name.find('\0') == std::string::npos, "a name holds no NUL", name);
        Require(name.size() < 4096, "a name is shorter than 4096 bytes", name);
    }
    return 0;
}
