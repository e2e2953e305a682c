#include "DeviceSession.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "Crc32.h"
#include "DumpCheck.h"
#include "Error.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "Platform.h"

namespace quillmark::cli {
namespace {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder + platform::PathDelimiter() + name;
}

bool HoldsBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::vector<std::uint8_t> held = ReadWholeFile(path);
    return std::equal(held.begin(), held.end(), bytes.begin(), bytes.end());
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(folder), error);
    if (error)
        throw Error("Cannot make the backup folder \"" + folder + "\". " + error.message());
}

}  // namespace

std::string BackupFolder() {
    const std::string data = platform::UserDataFolder();
    return data.empty() ? std::string() : Joined(data, "backups");
}

std::vector<std::string> BackupFiles(const std::string& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::u8string name = entry.path().filename().u8string();
        if (name.starts_with(u8"flash-") && name.ends_with(u8".bin"))
            found.emplace_back(entry.last_write_time(error), Joined(folder, std::string(name.begin(), name.end())));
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

void KeepWhatTheDeviceHolds(std::span<const std::uint8_t> held, std::uint32_t from, bool force,
                            ProcedureHost& host) {
    const DumpCheck check = CheckDump(held, HomebrewMenuPayload());
    host.Log("The device holds " + check.Finding);
    const bool known = check.Verdict == DumpVerdict::Stock || check.Verdict == DumpVerdict::Patched;
    if (!known && !force)
        throw Error("Not uploaded: the device holds " + check.Finding +
                    ", neither the stock image nor a patched image; give --force to write over it (what it holds "
                    "is kept as a backup first)");
    KeepBackupOfWhatIsHeld(held, from, force, host);
}

void KeepBackupOfWhatIsHeld(std::span<const std::uint8_t> held, std::uint32_t from, bool force, ProcedureHost& host) {
    const std::string folder = BackupFolder();
    if (folder.empty()) {
        const std::string reason = "no backup of what the device holds can be kept: there is no user data folder to keep "
                                   "it in (HOME or XDG_DATA_HOME, on Windows LOCALAPPDATA, names no absolute folder)";
        if (!force) throw Error("Not uploaded: " + reason + "; or give --force to upload without a backup");
        host.Log("Warning: " + reason);
        return;
    }
    const DeviceBackup backup = KeepBackup(folder, from, held);
    host.Log((backup.KeptBefore ? "BACKUP kept before: " : "BACKUP ") + backup.Path);
}

std::vector<unsigned> DifferingSectors(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                       std::uint32_t sectorSize) {
    std::vector<unsigned> sectors;
    for (std::size_t at = 0; at < image.size(); at += sectorSize) {
        const std::size_t length = std::min<std::size_t>(sectorSize, image.size() - at);
        const bool same = at + length <= held.size() &&
                          std::equal(image.begin() + at, image.begin() + at + length, held.begin() + at);
        if (!same) sectors.push_back(static_cast<unsigned>(at / sectorSize));
    }
    return sectors;
}

std::vector<unsigned> SectorsToWrite(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                     std::uint32_t sectorSize, bool all, ProcedureHost& host) {
    const auto count = static_cast<unsigned>((image.size() + sectorSize - 1) / sectorSize);
    const std::vector<unsigned> differing = DifferingSectors(held, image, sectorSize);
    host.Log(std::to_string(differing.size()) + " of " + std::to_string(count) + " sectors differ" +
             (all ? "; writing all of them (--all)" : ""));
    if (!all) return differing;
    std::vector<unsigned> every(count);
    for (unsigned sector = 0; sector < count; ++sector) every[sector] = sector;
    return every;
}

}  // namespace quillmark::cli
