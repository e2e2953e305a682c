#pragma once
// The calls of ST's programmer library as the connection makes them: one method per entry
// point. TCubeProgrammerAPI makes them in this process; CubeProgrammerAPIClient hands each
// one to a helper process that makes it there, so that a crash of the library ends only
// the helper.
#include <cstdint>
#include <string>

#include "CubeProgrammerRecords.h"

namespace quillmark {

class CubeProgrammerBinding {
public:
    virtual ~CubeProgrammerBinding() = default;

    virtual void SetDisplayCallbacks(const TDisplayCallBacks& callBacks) = 0;
    // Returns the library's result untested.
    virtual std::int32_t GetStLinkList(PPDebugConnectParameters stLinkList, std::int32_t shared) = 0;
    virtual void DeleteInterfaceList() = 0;
    virtual void SetLoadersPath(const std::string& path) = 0;
    virtual void ConnectStLink(const TDebugConnectParameters& debugParameters) = 0;
    virtual void Disconnect() = 0;
    virtual void ReadMemory(std::uint32_t address, PPByte data, std::uint32_t size) = 0;
    virtual void WriteMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t size) = 0;
    // Raises "SetExternalLoaderPath failed" when the library hands out no record.
    virtual void SetExternalLoaderPath(const std::string& path, PPExternalLoader externalLoaderInfo) = 0;
    virtual void DeleteLoaders() = 0;
    virtual void RemoveExternalLoader(const std::string& path) = 0;
    virtual std::int32_t* GetCancelPointer() = 0;
    virtual void SaveMemoryToFile(std::uint32_t address, std::uint32_t size, const std::string& fileName) = 0;
    virtual void DownloadFile(const std::string& filePath, std::uint32_t address, std::uint32_t skipErase,
                              std::uint32_t verify, const std::string& binPath) = 0;
    virtual void SectorErase(std::uint32_t* sectors, std::uint32_t sectorNbr) = 0;
    virtual void Reset(TDebugResetMode resetMode) = 0;
};

}  // namespace quillmark
