#include "DeviceBackup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "Crc32.h"
#include "Error.h"
#include "HexText.h"
#include "Paths.h"

namespace quillmark {
namespace {

std::string Joined(const std::string& folder, const std::string& name) { return folder + kPathDelimiter + name; }

bool HoldsBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::vector<std::uint8_t> held = ReadWholeFile(path);
    return std::equal(held.begin(), held.end(), bytes.begin(), bytes.end());
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(folder), error);
    if (error) throw Error("Cannot make the backup folder \"" + folder + "\". " + error.message());
}

}  // namespace

std::vector<std::string> BackupFiles(const std::string& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = Utf8FromPath(entry.path().filename());
        if (name.starts_with("flash-") && name.ends_with(".bin"))
            found.emplace_back(entry.last_write_time(error), Joined(folder, name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (auto& [time, path] : found) files.push_back(std::move(path));
    return files;
}

DeviceBackup KeepBackup(const std::string& folder, std::uint32_t from, std::span<const std::uint8_t> bytes) {
    MakeFolder(folder);
    const std::string stem = "flash-" + Hex8(from) + "-" + Hex8(StreamCrc32(bytes));
    for (int number = 1;; ++number) {
        const std::string path = Joined(folder, stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".bin");
        std::error_code error;
        const auto status = std::filesystem::symlink_status(PathFromUtf8(path), error);
        if (std::filesystem::exists(status)) {
            if (std::filesystem::is_regular_file(status) && HoldsBytes(path, bytes)) return {path, true};
            continue;
        }
        WriteFileAtomicallyOrInPlace(path, bytes);
        return {path, false};
    }
}

}  // namespace quillmark
