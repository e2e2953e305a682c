#pragma once
// What the homebrew menu's launcher makes of a file in a file system area, judged on the
// host with the payload's own checks: whether it lists the name, and whether its launch
// accepts the contents.
#include <cstdint>
#include <span>
#include <string>

namespace quillmark::fsimage {

// Why the launcher would not list a file of this name: its part from the last "." is not
// ".elf" or ".gwx" (lower case), or the name is too long for a FILE record. Empty when
// it would list it.
std::string NameProblem(const std::string& name);

// The name's characters the menu's font has no picture of (the menu leaves them out);
// empty when it has all of them.
std::string CharactersWithoutGlyph(const std::string& name);

// Why the launch would refuse the contents of a file of this name: an ELF file that is
// no 32-bit ARM executable, whose program headers or segments lie outside the file or
// the RAM a launch writes, or that loads no vector table at 24000000; a GWX image
// without its magic word or with sections the launch refuses. Empty when it starts it.
std::string ContentsProblem(const std::string& name, std::span<const std::uint8_t> contents);

// ContentsProblem's reason for an ELF file, without the name ("is no 32-bit ...").
std::string ElfProblem(std::span<const std::uint8_t> file);

}  // namespace quillmark::fsimage
