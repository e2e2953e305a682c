#pragma once
// The binding to ST's programmer library: the only code that loads and calls it.
#include <cstdint>
#include <string>

#include "CubeProgrammerBinding.h"
#include "CubeProgrammerRecords.h"
#include "Platform.h"
#include "ProgrammerPlatform.h"

namespace quillmark {

// Loads the library from a full path and offers one method per entry point. A method whose
// entry point is absent raises "<Method> missing" and passes nothing to the library; a
// tested result other than 0 raises "<Method> failed (<result>)". Texts are UTF-8.
class TCubeProgrammerAPI final : public CubeProgrammerBinding {
public:
    // Loads the library with its own folder as the current directory, restored afterwards.
    // Raises "LoadLibrary failed\r\n\r\n<fileName>\r\n\r\n<loader's reason>" when it
    // cannot be loaded.
    explicit TCubeProgrammerAPI(const std::string& fileName);
    ~TCubeProgrammerAPI() override;
    TCubeProgrammerAPI(const TCubeProgrammerAPI&) = delete;
    TCubeProgrammerAPI& operator=(const TCubeProgrammerAPI&) = delete;

    void SetDisplayCallbacks(const TDisplayCallBacks& callBacks) override;
    // Returns the library's result untested; runs with the library's folder as the
    // current directory.
    std::int32_t GetStLinkList(PPDebugConnectParameters stLinkList, std::int32_t shared) override;
    void DeleteInterfaceList() override;
    void SetLoadersPath(const std::string& path) override;
    void ConnectStLink(const TDebugConnectParameters& debugParameters) override;
    void Disconnect() override;
    void ReadMemory(std::uint32_t address, PPByte data, std::uint32_t size) override;
    void WriteMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t size) override;
    // Raises "SetExternalLoaderPath failed" when the library hands out no record.
    void SetExternalLoaderPath(const std::string& path, PPExternalLoader externalLoaderInfo) override;
    void DeleteLoaders() override;
    void RemoveExternalLoader(const std::string& path) override;
    std::int32_t* GetCancelPointer() override;
    void SaveMemoryToFile(std::uint32_t address, std::uint32_t size, const std::string& fileName) override;
    void DownloadFile(const std::string& filePath, std::uint32_t address, std::uint32_t skipErase, std::uint32_t verify,
                      const std::string& binPath) override;
    void SectorErase(std::uint32_t* sectors, std::uint32_t sectorNbr) override;
    void Reset(TDebugResetMode resetMode) override;

private:
    platform::LibraryHandle FHandle = nullptr;
    std::string FBinPath;
    TProcSetDisplayCallbacks FProcSetDisplayCallbacks = nullptr;
    TProcGetStLinkList FProcGetStLinkList = nullptr;
    TProcSetLoadersPath FProcSetLoadersPath = nullptr;
    TProcConnectStLink FProcConnectStLink = nullptr;
    TProcDisconnect FProcDisconnect = nullptr;
    TProcReadMemory FProcReadMemory = nullptr;
    TProcWriteMemory FProcWriteMemory = nullptr;
    TProcDeleteInterfaceList FProcDeleteInterfaceList = nullptr;
    TProcSetExternalLoaderPath FProcSetExternalLoaderPath = nullptr;
    TProcDeleteLoaders FProcDeleteLoaders = nullptr;
    TProcRemoveExternalLoader FProcRemoveExternalLoader = nullptr;
    TProcGetCancelPointer FProcGetCancelPointer = nullptr;
    TProcSaveMemoryToFile FProcSaveMemoryToFile = nullptr;
    TProcDownloadFile FProcDownloadFile = nullptr;
    TProcSectorErase FProcSectorErase = nullptr;
    TProcReset FProcReset = nullptr;
};

}  // namespace quillmark
