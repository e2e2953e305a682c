#pragma once
// The backups of what a device held, kept in the user's data folder before an upload
// changes it: one file per content, named by its CRC-32.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// The backup files in the folder, the oldest first; none when it does not exist.
std::vector<std::string> BackupFiles(const std::string& folder);

struct DeviceBackup {
    std::string Path;
    bool KeptBefore = false;  // a file of the folder held these bytes already
};

// Keeps the bytes read from `from` in the folder (made when missing) as
// "flash-<from>-<CRC-32>.bin", written the safe way; a file of that name with other bytes
// stays, and the bytes go to the next free "-2", "-3", ... name.
DeviceBackup KeepBackup(const std::string& folder, std::uint32_t from, std::span<const std::uint8_t> bytes);

}  // namespace quillmark
