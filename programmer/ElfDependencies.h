#pragma once
// Reads which shared libraries an ELF shared object names as its dependencies, so that
// the loader can be handed those lying beside it first.
#include <istream>
#include <string>
#include <vector>

namespace quillmark {

// The DT_NEEDED names of an ELF file (32 or 64 bits, either byte order) in the order its
// dynamic section lists them. Empty when the data is no ELF file or has no dynamic
// section; a damaged file gives the names that could be read.
std::vector<std::string> ElfNeededLibraries(std::istream& file);

}  // namespace quillmark
