#pragma once
// Small helpers of the programmer code.
#include <cstdint>
#include <string>

namespace quillmark {

// `ifTrue` when the flag is set, else `ifFalse`.
std::int32_t ChooseInt(bool flag, std::int32_t ifTrue, std::int32_t ifFalse);

// The size of the file (UTF-8 path), taken from the file opened for reading without
// locking others out. Raises "Cannot open file \"<path>\". <reason>" when it cannot be
// opened or is no file.
std::uint64_t GetFileSize(const std::string& path);

// Everything up to and including the last path delimiter; empty without one.
std::string DirectoryPart(const std::string& fileName);

}  // namespace quillmark
