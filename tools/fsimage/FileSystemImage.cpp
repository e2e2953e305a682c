#include "FileSystemImage.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "AtomicFile.h"
#include "Error.h"

namespace quillmark::fsimage {

namespace {
constexpr std::uint32_t Magic = 0x454C4946;  // "FILE"
constexpr std::uint32_t HeaderSize = 0x14;   // fixed fields up to and including the name offset, padded

std::uint64_t Aligned(std::uint64_t size) { return (size + 3) & ~std::uint64_t{3}; }
std::uint64_t RecordLength(const std::string& name) { return HeaderSize + Aligned(name.size() + 1); }

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The file's size as the system tells it; 0 for a pipe or device, whose length shows only
// once it is read.
std::uint64_t SizeBeforeReading(const std::string& path) {
    std::error_code error;
    const std::uint64_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return error ? 0 : size;
}

void CheckFitsTheLargestFlash(std::uint64_t offset, std::span<const FileShape> files) {
    if (offset + FileSystemAreaLength(files) > kLargestFlash)
        throw Error("the area would end beyond 64 MB, the largest external flash the menu knows");
}
}  // namespace

std::uint64_t FileSystemAreaLength(std::span<const FileShape> files) {
    std::uint64_t length = 4;  // the word that ends the chain
    for (const FileShape& file : files) length += RecordLength(file.name) + Aligned(file.size);
    return length;
}

FileSystemImage BuildFileSystemImage(std::span<const FileEntry> files) {
    std::vector<FileShape> shapes;
    for (const FileEntry& file : files) {
        if (RecordLength(file.name) > 0xFFFF)
            throw std::length_error("file name too long for a FILE record: " + file.name);
        shapes.push_back({file.name, file.contents.size()});
    }
    // Every offset below fits the record's 32-bit fields from here on.
    if (const std::uint64_t length = FileSystemAreaLength(shapes); length > 0xFFFFFFFF)
        throw std::length_error("the files take " + std::to_string(length) +
                                " bytes, more than the 32-bit offsets of a file system area reach");
    FileSystemImage image;
    std::uint32_t at = 0;
    for (const FileEntry& file : files) {
        image.records.push_back(at);
        at += static_cast<std::uint32_t>(RecordLength(file.name));
    }
    std::uint32_t contents = at + 4;  // behind the word that ends the chain
    for (const FileEntry& file : files) {
        image.contents.push_back(contents);
        contents += static_cast<std::uint32_t>(Aligned(file.contents.size()));
    }
    image.bytes.assign(contents, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileEntry& file = files[i];
        const std::uint32_t record = image.records[i];
        const std::uint32_t next = i + 1 < files.size() ? image.records[i + 1] : at;
        Put(image.bytes, record + 0x00, Magic, 4);
        Put(image.bytes, record + 0x04, next - record, 2);
        Put(image.bytes, record + 0x06, file.skip ? 1 : 0, 1);
        Put(image.bytes, record + 0x08, static_cast<std::uint32_t>(file.contents.size()), 4);
        Put(image.bytes, record + 0x0C, image.contents[i], 4);
        Put(image.bytes, record + 0x10, HeaderSize, 2);
        std::copy(file.name.begin(), file.name.end(), image.bytes.begin() + record + HeaderSize);
        std::copy(file.contents.begin(), file.contents.end(), image.bytes.begin() + image.contents[i]);
    }
    return image;
}

FileArgument ParseFileArgument(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string path = equals == std::string::npos ? argument : argument.substr(equals + 1);
    const std::string name =
        equals == std::string::npos ? std::filesystem::path(path).filename().string() : argument.substr(0, equals);
    return {name, path};
}

std::vector<FileEntry> ReadAreaFiles(std::span<const FileArgument> files, std::uint64_t offset) {
    std::vector<FileShape> shapes;
    for (const FileArgument& file : files) shapes.push_back({file.name, SizeBeforeReading(file.path)});
    CheckFitsTheLargestFlash(offset, shapes);
    std::vector<FileEntry> entries;
    for (std::size_t i = 0; i < files.size(); ++i) {
        entries.push_back({files[i].name, ReadWholeFile(files[i].path)});
        shapes[i].size = entries.back().contents.size();
        CheckFitsTheLargestFlash(offset, shapes);
    }
    return entries;
}

}  // namespace quillmark::fsimage
