#pragma once
// Reads which shared libraries an ELF shared object names as its dependencies, and the
// name it goes by, so that the loader can be handed those lying beside it first.
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

struct ElfLibraryNames {
    // DT_NEEDED, in the order the dynamic section lists them.
    std::vector<std::string> Needed;
    // DT_SONAME: the name by which the loader matches the library once loaded.
    std::optional<std::string> Soname;
};

// The names of an ELF file (32 or 64 bits, either byte order). Empty when the data is no
// ELF file or has no dynamic section; a damaged file gives the names that could be read.
ElfLibraryNames ReadElfLibraryNames(std::istream& file);

}  // namespace quillmark
