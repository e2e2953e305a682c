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

// Raises std::length_error when a record would be longer than its 16-bit length field allows.
FileSystemImage BuildFileSystemImage(std::span<const FileEntry> files);

}  // namespace quillmark::fsimage
