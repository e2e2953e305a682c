#include "CubeProgrammerAPI.h"

#include <string_view>

#include "Common.h"
#include "Error.h"
#include "ProgrammerPlatform.h"
#include "SystemEncoding.h"
#include "Unicode.h"

namespace quillmark {

namespace {

// Makes a directory current for a span of code and restores the previous one at its end,
// also when the span fails. Whether the switch succeeds is not tested: the library then
// simply loads or runs from wherever the process is.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& directory) : FSaved(platform::GetWorkingDirectory()) {
        platform::ChangeWorkingDirectory(directory);
    }
    ~ScopedCurrentDirectory() {
        if (!FSaved.empty()) platform::ChangeWorkingDirectory(FSaved);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::string FSaved;
};

// The path that failed, then the loader's reason (which file or symbol is missing).
std::string LoadFailedMessage(const std::string& fileName, const std::string& reason) {
    std::string message = "LoadLibrary failed\r\n\r\n" + fileName;
    if (!reason.empty()) message += "\r\n\r\n" + reason;
    return message;
}

template <typename Proc>
Proc Resolve(platform::LibraryHandle library, const char* name) {
    // The cast is unchecked: Proc must match the export's real signature and calling convention,
    // or the later call corrupts its arguments or stack.
    return reinterpret_cast<Proc>(platform::FindSymbol(library, name));
}

// The entry point, or "<method> missing" when the library lacks it.
template <typename Proc>
Proc Required(Proc proc, std::string_view method) {
    if (proc == nullptr) throw Error(ErrorKind::UpdateTheInstallation, std::string(method) + " missing");
    return proc;
}

void CheckResult(std::int32_t result, std::string_view method, ErrorKind kind = ErrorKind::Plain) {
    if (result != 0) throw Error(kind, std::string(method) + " failed (" + std::to_string(result) + ")");
}

}  // namespace

TCubeProgrammerAPI::TCubeProgrammerAPI(const std::string& fileName) {
    FBinPath = DirectoryPart(fileName);
    // The library may open files of its folder by relative paths as it starts; the loader
    // finds its dependencies without the switch.
    const ScopedCurrentDirectory inBinPath(FBinPath);

    std::string reason;
    FHandle = platform::OpenSharedLibrary(fileName, reason);
    if (FHandle == nullptr) throw Error(ErrorKind::NameTheInstallation, LoadFailedMessage(fileName, reason));

    FProcSetDisplayCallbacks = Resolve<TProcSetDisplayCallbacks>(FHandle, "setDisplayCallbacks");
    FProcGetStLinkList = Resolve<TProcGetStLinkList>(FHandle, "getStLinkList");
    FProcSetLoadersPath = Resolve<TProcSetLoadersPath>(FHandle, "setLoadersPath");
    FProcConnectStLink = Resolve<TProcConnectStLink>(FHandle, "connectStLink");
    FProcDisconnect = Resolve<TProcDisconnect>(FHandle, "disconnect");
    FProcReadMemory = Resolve<TProcReadMemory>(FHandle, "readMemory");
    FProcWriteMemory = Resolve<TProcWriteMemory>(FHandle, "writeMemory");
    FProcDeleteInterfaceList = Resolve<TProcDeleteInterfaceList>(FHandle, "deleteInterfaceList");
    FProcSetExternalLoaderPath = Resolve<TProcSetExternalLoaderPath>(FHandle, "setExternalLoaderPath");
    FProcDeleteLoaders = Resolve<TProcDeleteLoaders>(FHandle, "deleteLoaders");
    FProcRemoveExternalLoader = Resolve<TProcRemoveExternalLoader>(FHandle, "removeExternalLoader");
    FProcGetCancelPointer = Resolve<TProcGetCancelPointer>(FHandle, "getCancelPointer");
    FProcSaveMemoryToFile = Resolve<TProcSaveMemoryToFile>(FHandle, "saveMemoryToFile");
    FProcDownloadFile = Resolve<TProcDownloadFile>(FHandle, "downloadFile");
    FProcSectorErase = Resolve<TProcSectorErase>(FHandle, "sectorErase");
    FProcReset = Resolve<TProcReset>(FHandle, "reset");
}

TCubeProgrammerAPI::~TCubeProgrammerAPI() {
    // Unloading leaves the stored function pointers dangling. Disconnect and DeleteInterfaceList
    // are not called here, so the owner must call them before destroying the object, as
    // TCubeProg::Close does.
    if (FHandle != nullptr) {
        platform::CloseSharedLibrary(FHandle);
        FHandle = nullptr;
    }
}

void TCubeProgrammerAPI::SetDisplayCallbacks(const TDisplayCallBacks& callBacks) {
    Required(FProcSetDisplayCallbacks, "SetDisplayCallbacks")(callBacks);
}

std::int32_t TCubeProgrammerAPI::GetStLinkList(PPDebugConnectParameters stLinkList, std::int32_t shared) {
    const auto proc = Required(FProcGetStLinkList, "GetStLinkList");
    const ScopedCurrentDirectory inBinPath(FBinPath);
    return proc(stLinkList, shared);
}

void TCubeProgrammerAPI::DeleteInterfaceList() { Required(FProcDeleteInterfaceList, "DeleteInterfaceList")(); }

void TCubeProgrammerAPI::SetLoadersPath(const std::string& path) {
    const auto proc = Required(FProcSetLoadersPath, "SetLoadersPath");
    // The converted text is a temporary that lives until the call returns.
    proc(ToSystemEncoding(path).c_str());
}

void TCubeProgrammerAPI::ConnectStLink(const TDebugConnectParameters& debugParameters) {
    const auto proc = Required(FProcConnectStLink, "ConnectStLink");
    CheckResult(proc(debugParameters), "ConnectStLink", ErrorKind::CheckTheWiring);
}

void TCubeProgrammerAPI::Disconnect() { Required(FProcDisconnect, "Disconnect")(); }

void TCubeProgrammerAPI::ReadMemory(std::uint32_t address, PPByte data, std::uint32_t size) {
    const auto proc = Required(FProcReadMemory, "ReadMemory");
    // The library puts the address of a buffer into *data instead of filling one supplied by the
    // caller; TCubeProg::ReadMemory then copies the bytes out.
    CheckResult(proc(address, data, size), "ReadMemory");
}

void TCubeProgrammerAPI::WriteMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t size) {
    const auto proc = Required(FProcWriteMemory, "WriteMemory");
    // The library only reads the bytes; its declaration lacks the const.
    CheckResult(proc(address, const_cast<std::uint8_t*>(data), size), "WriteMemory");
}

void TCubeProgrammerAPI::SetExternalLoaderPath(const std::string& path, PPExternalLoader externalLoaderInfo) {
    const auto proc = Required(FProcSetExternalLoaderPath, "SetExternalLoaderPath");
    *externalLoaderInfo = nullptr;
    proc(ToSystemEncoding(path).c_str(), externalLoaderInfo);
    if (*externalLoaderInfo == nullptr) throw Error("SetExternalLoaderPath failed");
}

void TCubeProgrammerAPI::DeleteLoaders() { Required(FProcDeleteLoaders, "DeleteLoaders")(); }

void TCubeProgrammerAPI::RemoveExternalLoader(const std::string& path) {
    const auto proc = Required(FProcRemoveExternalLoader, "RemoveExternalLoader");
    proc(ToSystemEncoding(path).c_str());
}

std::int32_t* TCubeProgrammerAPI::GetCancelPointer() { return Required(FProcGetCancelPointer, "GetCancelPointer")(); }

void TCubeProgrammerAPI::SaveMemoryToFile(std::uint32_t address, std::uint32_t size, const std::string& fileName) {
    const auto proc = Required(FProcSaveMemoryToFile, "SaveMemoryToFile");
    CheckResult(proc(address, size, WideFromUtf8(fileName).c_str()), "SaveMemoryToFile");
}

void TCubeProgrammerAPI::DownloadFile(const std::string& filePath, std::uint32_t address, std::uint32_t skipErase,
                                      std::uint32_t verify, const std::string& binPath) {
    const auto proc = Required(FProcDownloadFile, "DownloadFile");
    const std::wstring widePath = WideFromUtf8(filePath);
    const std::wstring wideBinPath = WideFromUtf8(binPath);
    CheckResult(proc(widePath.c_str(), address, skipErase, verify, wideBinPath.c_str()), "DownloadFile",
                ErrorKind::UploadAgain);
}

void TCubeProgrammerAPI::SectorErase(std::uint32_t* sectors, std::uint32_t sectorNbr) {
    const auto proc = Required(FProcSectorErase, "SectorErase");
    // sectorNbr is the number of entries in the array, not a sector number: erasing three sectors
    // from 4 passes {4, 5, 6} and 3.
    CheckResult(proc(sectors, sectorNbr), "SectorErase");
}

void TCubeProgrammerAPI::Reset(TDebugResetMode resetMode) {
    const auto proc = Required(FProcReset, "Reset");
    CheckResult(proc(resetMode), "Reset", ErrorKind::RestartTheDevice);
}

}  // namespace quillmark
