#pragma once
// A command line for the user's usual shell that copies the first bytes of one file into
// another, for advice the user can copy.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// Copies the first `count` bytes of the file `from` into the file `to`, both named
// relative to the current folder.
std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to);

}  // namespace quillmark
