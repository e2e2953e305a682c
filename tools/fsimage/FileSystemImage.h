#pragma once
// Writes a file system area for the homebrew menu's launcher: a chain of FILE records
// ("FILE", record length, skip flag, data size, data offset, name offset, the name), a
// zero word that ends the chain, then the files' contents, each 4-byte aligned.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark::fsimage {

struct FileEntry {
    std::string name;  // stored as given, NUL-terminated
    std::vector<std::uint8_t> contents;
    bool skip = false;  // the record is marked to be passed over
};

struct FileSystemImage {
    std::vector<std::uint8_t> bytes;      // the area from its first record on
    std::vector<std::uint32_t> records;   // offset of each record in the area
    std::vector<std::uint32_t> contents;  // offset of each file's contents in the area
};

// The area's length in bytes for files of these names and content sizes, counted in 64
// bits; known before any file is read.
struct FileShape {
    std::string name;
    std::uint64_t size;
};
std::uint64_t FileSystemAreaLength(std::span<const FileShape> files);

// Raises std::length_error when a record would be longer than its 16-bit length field
// allows, or the area longer than its 32-bit offsets reach.
FileSystemImage BuildFileSystemImage(std::span<const FileEntry> files);

// A file named on a command line: "NAME=PATH", or a PATH stored under its own file name.
struct FileArgument {
    std::string name;
    std::string path;
};
FileArgument ParseFileArgument(const std::string& argument);

// The largest external flash the menu knows; an area ending beyond it could never be read.
constexpr std::uint64_t kLargestFlash = 0x4000000;  // 64 MB

// Reads the files of an area that will lie `offset` bytes into a flash. Raises
// quillmark::Error when the area would end beyond 64 MB: checked before the files are
// read, so that files of gigabytes are never held in memory, and again with the lengths
// read (a pipe tells its length only then).
std::vector<FileEntry> ReadAreaFiles(std::span<const FileArgument> files, std::uint64_t offset);

}  // namespace quillmark::fsimage
