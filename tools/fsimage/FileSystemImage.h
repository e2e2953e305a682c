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
    std::vector<std::uint8_t> bytes;  // the area from its first record on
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

}  // namespace quillmark::fsimage
