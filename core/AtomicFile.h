#pragma once
// Whole-file reading, and whole-file replacement that keeps what the target is.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Paths.h"

namespace quillmark {

// Reads the whole file. Fails with the system's reason, naming the file:
// "Cannot open file \"<path>\". <reason>" (or "Cannot read file ..." when reading breaks off).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Gives the file the bytes, keeping what the target is and who owns it:
// - A new or existing regular file gets the bytes through a temporary file in its folder
//   that is flushed to the disk and renamed over it, so the target holds either its old or
//   its new content. The replacement keeps the old file's mode and, on POSIX systems, its
//   owner and group. A symbolic link stays a link: the file it leads to (through any chain
//   of links) is the target.
// - Where the rename would lose something (the owner cannot be kept, the file has further
//   hard links) or is refused (a folder that takes no new file, a sticky folder, a file
//   another program holds), an existing file that may be written is written in place: the
//   bytes go to a temporary file first, the free space is checked, then they are copied
//   over the file's content and flushed. A copy that breaks off keeps the temporary file
//   and names it in the error, so the new content is never lost.
// - A character device, a named pipe or a socket (standard output, a terminal, a pipe to
//   another program) is written as a stream; any other kind of file (a folder, a block
//   device) is refused.
// An existing target that may not be written is refused. On failure the error names the
// file with the system's reason: "Cannot create file \"<path>\". <reason>".
void WriteFileAtomicallyOrInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

// True when both paths (UTF-8) name one existing file, through links or other names.
inline bool NamesTheSameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return std::filesystem::equivalent(PathFromUtf8(first), PathFromUtf8(second), error) && !error;
}

// Creates the file with the bytes, flushed to the disk, only if nothing has that name yet:
// false when something has. Fails as WriteFileAtomicallyOrInPlace does.
bool CreateFileExclusively(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace quillmark
