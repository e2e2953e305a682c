#pragma once
// One connection to the first ST-LINK probe that the vendor library lists, and the target
// behind it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CubeProgrammerBinding.h"
#include "CubeProgrammerRecords.h"

namespace quillmark {

// Created: no library loaded, not connected. Open loads the library from the installation
// folder into the programmer helper (see CubeProgrammerAPIClient.h), takes the first probe
// and connects in the chosen reset mode (Connected); Close disconnects and unloads (Created
// again). Everything that needs the target raises
// "ST-LINK no connection" outside Connected, and nothing then reaches the library.
class TCubeProg {
public:
    // `resetMode` is the index of "Hardware", "Software" or "Core"; any other value keeps
    // the probe list's own modes and makes Reset send nothing.
    TCubeProg(std::string path, std::uint8_t resetMode);
    // Frees the object only: the owner closes first.
    virtual ~TCubeProg();
    TCubeProg(const TCubeProg&) = delete;
    TCubeProg& operator=(const TCubeProg&) = delete;

    // On failure closes again and passes the failure on.
    void Open();
    // Disconnects when connected, deletes the probe list and unloads; does nothing when
    // nothing is loaded. A failing step ends it there.
    void Close();

    std::string SerialNumber() const;
    std::string FirmwareVersion() const;
    std::string TargetVoltage() const;
    std::int32_t Frequency() const;  // kHz

    void ReadMemory(std::uint32_t addr, std::uint32_t size, std::uint8_t* data);
    void WriteMemory(std::uint32_t addr, std::uint32_t size, const std::uint8_t* data);
    // Saves target memory to a file.
    void ReadMemory(const std::string& fileName, std::uint32_t addr, std::uint32_t size);
    // Writes a file to the target; the library reads the file itself.
    void WriteMemory(const std::string& fileName, std::uint32_t addr, bool skipErase, bool verify);
    // Erases `count` consecutive sectors from `sector`; a count of 0 erases nothing.
    void EraseSectors(std::uint32_t sector, std::uint32_t count);
    // Needs the library loaded (between Open and Close), not the connection.
    void SetExternalLoader(const std::string& name);
    void Cancel();
    void Reset();

    // Told how far the library is in its operation, as its display callbacks report it:
    // (0, 0) when it starts one, then `current` of `total`.
    using LibraryProgress = std::function<void(std::int32_t current, std::int32_t total)>;
    // From now on what the library reports during this connection's calls goes to
    // `progress` (empty: nowhere), in the thread that made the call.
    void FollowProgress(LibraryProgress progress);

private:
    class RoutedCall;

    void CheckConnected() const;
    // The binding for one call, during which the display callbacks go to FProgress.
    RoutedCall Library() const;

    std::unique_ptr<CubeProgrammerBinding> FCubeProgAPI;
    std::string FCubeProgPath;
    std::uint8_t FResetMode;
    TDebugConnectParameters FDCP{};
    bool FIsConnected = false;
    LibraryProgress FProgress;
};

}  // namespace quillmark
