#include "DeviceSession.h"

#include <algorithm>

#include "DumpCheck.h"
#include "Error.h"
#include "HomebrewMenu.h"
#include "Paths.h"

namespace quillmark::cli {

void KeepWhatTheDeviceHolds(std::span<const std::uint8_t> held, std::uint32_t from, bool force, ProcedureHost& host) {
    const DumpCheck check = CheckDump(held, HomebrewMenuPayload());
    host.Log("The device holds " + check.Finding);
    const bool known = check.Verdict == DumpVerdict::Stock || check.Verdict == DumpVerdict::Patched;
    if (!known && !force)
        throw Error("Not uploaded: the device holds " + check.Finding +
                    "; give --force to write over it (what it holds is kept as a backup first)");
    KeepBackupOfWhatIsHeld(held, from, force, host);
}

void KeepBackupOfWhatIsHeld(std::span<const std::uint8_t> held, std::uint32_t from, std::optional<bool> force,
                            ProcedureHost& host) {
    const std::string folder = BackupFolder();
    if (folder.empty()) {
        const std::string reason =
            "no backup of what the device holds can be kept: there is no user data folder to keep "
            "it in (HOME or XDG_DATA_HOME, on Windows LOCALAPPDATA, names no absolute folder)";
        if (!force) throw Error("Not uploaded: " + reason);
        if (!*force) throw Error("Not uploaded: " + reason + "; or give --force to upload without a backup");
        host.Log("Warning: " + reason);
        return;
    }
    const DeviceBackup backup = KeepBackup(folder, from, held);
    host.Log((backup.KeptBefore ? "BACKUP kept before: " : "BACKUP ") + backup.Path);
}

std::vector<unsigned> DifferingSectors(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                       std::uint32_t sectorSize, std::uint32_t offset) {
    std::vector<unsigned> sectors;
    for (std::size_t at = 0; at < image.size();) {
        const std::size_t sector = (offset + at) / sectorSize;
        const std::size_t end = std::min<std::size_t>((sector + 1) * sectorSize - offset, image.size());
        const bool same = end <= held.size() && std::equal(image.begin() + at, image.begin() + end, held.begin() + at);
        if (!same) sectors.push_back(static_cast<unsigned>(sector));
        at = end;
    }
    return sectors;
}

std::vector<unsigned> SectorsToWrite(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                     std::uint32_t sectorSize, bool all, ProcedureHost& host, std::uint32_t offset) {
    const auto count = static_cast<unsigned>((offset + image.size() + sectorSize - 1) / sectorSize);
    const std::vector<unsigned> differing = DifferingSectors(held, image, sectorSize, offset);
    host.Log(std::to_string(differing.size()) + " of " + std::to_string(count) + " sectors differ" +
             (all ? "; writing all of them (--all)" : ""));
    if (!all) return differing;
    std::vector<unsigned> every(count);
    for (unsigned sector = 0; sector < count; ++sector) every[sector] = sector;
    return every;
}

}  // namespace quillmark::cli
