#pragma once
// Whole-file reading and crash-safe whole-file replacement.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// Reads the whole file. Fails with the system's reason, naming the file:
// "Cannot open file \"<path>\". <reason>" (or "Cannot read file ..." when reading breaks off).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Writes the bytes to a temporary file in the target's folder, flushes it to the disk and
// renames it over the target, so the target holds either its old or its new content. On
// POSIX systems a symbolic link stays a link: the file it leads to (through any chain of
// links) is the target, and the temporary file is made in that file's folder. An existing
// target that may not be written is refused as a write in place would be. On failure the
// target is untouched, the temporary file is gone, and the error names the file with the
// system's reason: "Cannot create file \"<path>\". <reason>".
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// As WriteFileAtomically, except that an existing file in a folder that takes no new file
// (no right to create one there) has its content replaced in place, as far as the file
// itself may be written: not crash-safe, but the only way to keep such a file up to date.
void WriteFileAtomicallyOrInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace quillmark
