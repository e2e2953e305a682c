#pragma once
// The binding as the connection uses it: every call goes to the programmer helper (see
// CubeProgrammerHelper.h), which makes it with TCubeProgrammerAPI, and comes back with the
// same results and texts; the display callbacks are called here, in the calling thread,
// while the call runs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CubeProgrammerBinding.h"
#include "Error.h"
#include "HelperRecords.h"

namespace quillmark {

class CubeProgrammerAPIClient final : public CubeProgrammerBinding {
public:
    // Starts the helper that lies beside the running program and loads the library there.
    // Raises what TCubeProgrammerAPI raises, or "Cannot start \"<helper>\". <reason>".
    explicit CubeProgrammerAPIClient(const std::string& fileName);
    // The same over a helper already started.
    CubeProgrammerAPIClient(std::unique_ptr<HelperConnection> helper, const std::string& fileName);
    // Ends the helper, which unloads the library.
    ~CubeProgrammerAPIClient() override = default;

    void SetDisplayCallbacks(const TDisplayCallBacks& callBacks) override;
    // Hands out a list of the first probe alone: the part of its record that every library
    // lists, the rest zero.
    std::int32_t GetStLinkList(PPDebugConnectParameters stLinkList, std::int32_t shared) override;
    void DeleteInterfaceList() override;
    void SetLoadersPath(const std::string& path) override;
    void ConnectStLink(const TDebugConnectParameters& debugParameters) override;
    void Disconnect() override;
    // At most 64 MB at a time; the buffer handed out lives until the next ReadMemory.
    void ReadMemory(std::uint32_t address, PPByte data, std::uint32_t size) override;
    void WriteMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t size) override;
    // The record handed out stands for the library's: none of its fields is filled.
    void SetExternalLoaderPath(const std::string& path, PPExternalLoader externalLoaderInfo) override;
    void DeleteLoaders() override;
    void RemoveExternalLoader(const std::string& path) override;
    // A value of ours that reaches the library's own before the next call.
    std::int32_t* GetCancelPointer() override;
    void SaveMemoryToFile(std::uint32_t address, std::uint32_t size, const std::string& fileName) override;
    void DownloadFile(const std::string& filePath, std::uint32_t address, std::uint32_t skipErase, std::uint32_t verify,
                      const std::string& binPath) override;
    void SectorErase(std::uint32_t* sectors, std::uint32_t sectorNbr) override;
    void Reset(TDebugResetMode resetMode) override;

    // The text for a helper that ended, or sent what cannot be read, during `method`.
    static std::string CrashMessage(std::string_view method);
    static std::string MalformedReplyMessage(std::string_view method);

private:
    // Sends the call and runs the display callbacks until it returns; gives the Done
    // record's fields. Raises the binding's error, kind and message, for Failed. A helper that ends or
    // breaks the format is stopped and this call raises what happened; later calls raise
    // "<Method> skipped: <why>", but Disconnect and DeleteInterfaceList do nothing, as the
    // helper's end released the probe and the library.
    std::string Call(std::string_view method, const RecordBuilder& call, std::size_t maxReply = kMaxPlainRecord);
    std::string Exchange(std::string_view method, const RecordBuilder& call, std::size_t maxReply);
    void CallWithoutResult(std::string_view method, const RecordBuilder& call);
    // The Done record's fields as `parse` reads them, all of them.
    template <typename Parse>
    auto Parsed(std::string_view method, const std::string& body, Parse parse);
    void RunCallback(const Record& record);
    [[noreturn]] void Broken(ErrorKind kind, std::string message, std::string_view gone);

    std::unique_ptr<HelperConnection> FHelper;
    std::string FGone;  // why the helper is gone; empty while it serves
    TDisplayCallBacks FCallBacks{};
    TDebugConnectParameters FFirstProbe{};
    std::vector<std::uint8_t> FReadBuffer;
    TExternalLoader FExternalLoader{};
    std::int32_t FCancelFlag = 0;
    std::int32_t FCancelFlagSent = 0;
    bool FHasCancelPointer = false;
};

}  // namespace quillmark
