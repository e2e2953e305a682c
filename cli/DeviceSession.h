#pragma once
// What an upload does with what the device holds before it changes it: tell what it is,
// refuse to write over what is neither the stock image nor a patched image unless forced,
// and keep a backup of it in the user's data folder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DeviceBackup.h"
#include "ProcedureHost.h"

namespace quillmark::cli {

// Before an upload writes over the image area: logs what it holds and keeps a backup of
// it. Raises a quillmark::Error, nothing written, when it holds anything but the stock
// image or a patched image and `force` is not given, or when no backup can be kept and
// `force` is not given.
void KeepWhatTheDeviceHolds(std::span<const std::uint8_t> held, std::uint32_t from, bool force, ProcedureHost& host);

// Keeps a backup of the bytes read from `from` and logs its file. Raises a quillmark::Error
// when no backup can be kept and `force` is not given; with `force` it only warns. A
// command without --force passes none, and its message offers none.
void KeepBackupOfWhatIsHeld(std::span<const std::uint8_t> held, std::uint32_t from, std::optional<bool> force,
                            ProcedureHost& host);

// The sectors of `sectorSize` bytes in which the image differs from what the device holds
// in its range, numbered from the first the image touches; the image starts `offset` bytes
// into that sector.
std::vector<unsigned> DifferingSectors(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                       std::uint32_t sectorSize, std::uint32_t offset = 0);

// The sectors an upload writes, numbered as DifferingSectors numbers them: every one the
// image touches with `all`, else those that differ; logs "N of M sectors differ".
std::vector<unsigned> SectorsToWrite(std::span<const std::uint8_t> held, std::span<const std::uint8_t> image,
                                     std::uint32_t sectorSize, bool all, ProcedureHost& host, std::uint32_t offset = 0);

}  // namespace quillmark::cli
