#include "CubeProgrammerAPIClient.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Common.h"
#include "CubeProgrammerHelper.h"
#include "Error.h"
#include "HelperProcess.h"
#include "Paths.h"
#include "Platform.h"
#include "Unicode.h"

namespace quillmark {
namespace {

RecordBuilder CallRecord(HelperCall call) { return RecordBuilder(static_cast<std::uint8_t>(call)); }

// The calls that write the target's flash.
bool Writes(std::string_view method) {
    return method == "DownloadFile" || method == "WriteMemory" || method == "SectorErase";
}

std::string During(std::string_view method) {
    if (Writes(method)) return "during the write; the device may hold a partial image";
    return "during " + std::string(method);
}

constexpr std::string_view kLibraryCrashed = "the programmer library had crashed";
constexpr std::string_view kHelperFailed = "the programmer helper had failed";

// Beside the running program (a build tree, the Windows zip) or else, when installed, in the
// package's folder of private programs, found from the program's own folder; never by a
// relative path, which would name a file of the current folder.
std::string HelperPath() {
    const std::string folder = DirectoryPart(RunningProgramPath());
    if (folder.empty())
        throw Error("Cannot start \"" + CubeProgrammerHelperFileName() + "\". The program's own folder is unknown");
    const std::string beside = folder + CubeProgrammerHelperFileName();
#ifdef QUILLMARK_INSTALLED_HELPER_FOLDER
    std::error_code unknown;
    const std::filesystem::path installed =
        (PathFromUtf8(folder) / QUILLMARK_INSTALLED_HELPER_FOLDER / CubeProgrammerHelperFileName()).lexically_normal();
    if (!std::filesystem::exists(PathFromUtf8(beside), unknown) && std::filesystem::exists(installed, unknown))
        return Utf8FromPath(installed);
#endif
    return beside;
}

}  // namespace

std::string CubeProgrammerAPIClient::CrashMessage(std::string_view method) {
    return "the programmer library crashed " + During(method);
}

std::string CubeProgrammerAPIClient::MalformedReplyMessage(std::string_view method) {
    return "the programmer helper sent a malformed reply " + During(method);
}

CubeProgrammerAPIClient::CubeProgrammerAPIClient(const std::string& fileName)
    : CubeProgrammerAPIClient(std::make_unique<HelperProcess>(HelperPath()), fileName) {}

CubeProgrammerAPIClient::CubeProgrammerAPIClient(std::unique_ptr<HelperConnection> helper, const std::string& fileName)
    : FHelper(std::move(helper)) {
    Call("LoadLibrary", CallRecord(HelperCall::Load).Text(fileName));
}

void CubeProgrammerAPIClient::Broken(ErrorKind kind, std::string message, std::string_view gone) {
    FGone = gone;
    FHelper->Stop();
    throw Error(kind, message);
}

void CubeProgrammerAPIClient::RunCallback(const Record& record) {
    RecordParser fields(record.Body);
    switch (static_cast<HelperReply>(record.Kind)) {
        case HelperReply::InitProgressBar:
            fields.End();
            if (FCallBacks.initProgressBar != nullptr) FCallBacks.initProgressBar();
            break;
        case HelperReply::LogMessage: {
            const std::int32_t level = fields.I32();
            const std::wstring text = WideFromUtf8(fields.Text());
            fields.End();
            if (FCallBacks.logMessage != nullptr) FCallBacks.logMessage(level, text.c_str());
            break;
        }
        case HelperReply::LoadBar: {
            const std::int32_t x = fields.I32();
            const std::int32_t n = fields.I32();
            fields.End();
            if (FCallBacks.loadBar != nullptr) FCallBacks.loadBar(x, n);
            break;
        }
        default:
            throw MalformedRecord();
    }
}

std::string CubeProgrammerAPIClient::Exchange(std::string_view method, const RecordBuilder& call,
                                              std::size_t maxReply) {
    if (!FHelper->WriteAll(call.Encoded()))
        Broken(ErrorKind::UploadAgainOrReinstall, CrashMessage(method), kLibraryCrashed);
    for (;;) {
        std::optional<Record> reply;
        try {
            reply = ReadRecord(*FHelper, maxReply);
            if (!reply) Broken(ErrorKind::UploadAgainOrReinstall, CrashMessage(method), kLibraryCrashed);
            switch (static_cast<HelperReply>(reply->Kind)) {
                case HelperReply::Done:
                    return std::move(reply->Body);
                case HelperReply::Failed: {
                    RecordParser fields(reply->Body);
                    const std::uint8_t kind = fields.U8();
                    std::string message = fields.Text();
                    fields.End();
                    if (kind > static_cast<std::uint8_t>(kLastErrorKind)) throw MalformedRecord();
                    throw Error(static_cast<ErrorKind>(kind), message);
                }
                default:
                    RunCallback(*reply);
            }
        } catch (const MalformedRecord&) {
            Broken(ErrorKind::Plain, MalformedReplyMessage(method), kHelperFailed);
        }
    }
}

std::string CubeProgrammerAPIClient::Call(std::string_view method, const RecordBuilder& call, std::size_t maxReply) {
    if (!FGone.empty()) {
        // With the helper gone the library is unloaded and the probe released: there is
        // nothing left to disconnect or delete, and nothing else reaches the device.
        if (method == "Disconnect" || method == "DeleteInterfaceList") return {};
        throw Error(std::string(method) + " skipped: " + FGone);
    }
    // What the caller stored through the cancel pointer, as the library would have seen it.
    if (FHasCancelPointer && FCancelFlag != FCancelFlagSent) {
        Exchange(method, CallRecord(HelperCall::SetCancelFlag).I32(FCancelFlag), kMaxPlainRecord);
        FCancelFlagSent = FCancelFlag;
    }
    return Exchange(method, call, maxReply);
}

template <typename Parse>
auto CubeProgrammerAPIClient::Parsed(std::string_view method, const std::string& body, Parse parse) {
    try {
        RecordParser fields(body);
        auto result = parse(fields);
        fields.End();
        return result;
    } catch (const MalformedRecord&) {
        Broken(ErrorKind::Plain, MalformedReplyMessage(method), kHelperFailed);
    }
}

void CubeProgrammerAPIClient::CallWithoutResult(std::string_view method, const RecordBuilder& call) {
    Parsed(method, Call(method, call), [](RecordParser&) { return 0; });
}

void CubeProgrammerAPIClient::SetDisplayCallbacks(const TDisplayCallBacks& callBacks) {
    const auto has = static_cast<std::uint8_t>((callBacks.initProgressBar != nullptr ? kHasInitProgressBar : 0) |
                                               (callBacks.logMessage != nullptr ? kHasLogMessage : 0) |
                                               (callBacks.loadBar != nullptr ? kHasLoadBar : 0));
    FCallBacks = callBacks;
    CallWithoutResult("SetDisplayCallbacks", CallRecord(HelperCall::SetDisplayCallbacks).U8(has));
}

std::int32_t CubeProgrammerAPIClient::GetStLinkList(PPDebugConnectParameters stLinkList, std::int32_t shared) {
    constexpr std::string_view method = "GetStLinkList";
    const std::string body = Call(method, CallRecord(HelperCall::GetStLinkList).I32(shared));
    return Parsed(method, body, [&](RecordParser& fields) {
        const std::int32_t result = fields.I32();
        const auto state = static_cast<ListPointer>(fields.U8());
        if (state == ListPointer::Null) {
            *stLinkList = nullptr;
        } else if (state == ListPointer::List) {
            const std::string_view probe = fields.Block();
            if (probe.size() != 0 && probe.size() != kListedProbeSize) throw MalformedRecord();
            FFirstProbe = TDebugConnectParameters{};
            std::memcpy(&FFirstProbe, probe.data(), probe.size());
            *stLinkList = &FFirstProbe;
        } else if (state != ListPointer::Untouched) {
            throw MalformedRecord();
        }
        return result;
    });
}

void CubeProgrammerAPIClient::DeleteInterfaceList() {
    CallWithoutResult("DeleteInterfaceList", CallRecord(HelperCall::DeleteInterfaceList));
}

void CubeProgrammerAPIClient::SetLoadersPath(const std::string& path) {
    CallWithoutResult("SetLoadersPath", CallRecord(HelperCall::SetLoadersPath).Text(path));
}

void CubeProgrammerAPIClient::ConnectStLink(const TDebugConnectParameters& debugParameters) {
    CallWithoutResult("ConnectStLink",
                      CallRecord(HelperCall::ConnectStLink).Block(&debugParameters, sizeof debugParameters));
}

void CubeProgrammerAPIClient::Disconnect() { CallWithoutResult("Disconnect", CallRecord(HelperCall::Disconnect)); }

void CubeProgrammerAPIClient::ReadMemory(std::uint32_t address, PPByte data, std::uint32_t size) {
    constexpr std::string_view method = "ReadMemory";
    if (size > kMaxMemoryBlock) throw Error("ReadMemory of more than 64 MB at once");
    const std::string body =
        Call(method, CallRecord(HelperCall::ReadMemory).U32(address).U32(size), kMaxPlainRecord + size);
    Parsed(method, body, [&](RecordParser& fields) {
        const bool handedOut = fields.U8() != 0;
        const std::string_view bytes = fields.Block();
        if (bytes.size() != (handedOut ? size : 0)) throw MalformedRecord();
        FReadBuffer.assign(bytes.begin(), bytes.end());
        *data = handedOut ? FReadBuffer.data() : nullptr;
        return 0;
    });
}

void CubeProgrammerAPIClient::WriteMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t size) {
    if (size > kMaxMemoryBlock) throw Error("WriteMemory of more than 64 MB at once");
    CallWithoutResult("WriteMemory", CallRecord(HelperCall::WriteMemory).U32(address).Block(data, size));
}

void CubeProgrammerAPIClient::SetExternalLoaderPath(const std::string& path, PPExternalLoader externalLoaderInfo) {
    *externalLoaderInfo = nullptr;
    CallWithoutResult("SetExternalLoaderPath", CallRecord(HelperCall::SetExternalLoaderPath).Text(path));
    *externalLoaderInfo = &FExternalLoader;
}

void CubeProgrammerAPIClient::DeleteLoaders() {
    CallWithoutResult("DeleteLoaders", CallRecord(HelperCall::DeleteLoaders));
}

void CubeProgrammerAPIClient::RemoveExternalLoader(const std::string& path) {
    CallWithoutResult("RemoveExternalLoader", CallRecord(HelperCall::RemoveExternalLoader).Text(path));
}

std::int32_t* CubeProgrammerAPIClient::GetCancelPointer() {
    CallWithoutResult("GetCancelPointer", CallRecord(HelperCall::GetCancelPointer));
    FHasCancelPointer = true;
    return &FCancelFlag;
}

void CubeProgrammerAPIClient::SaveMemoryToFile(std::uint32_t address, std::uint32_t size, const std::string& fileName) {
    CallWithoutResult("SaveMemoryToFile",
                      CallRecord(HelperCall::SaveMemoryToFile).U32(address).U32(size).Text(fileName));
}

void CubeProgrammerAPIClient::DownloadFile(const std::string& filePath, std::uint32_t address, std::uint32_t skipErase,
                                           std::uint32_t verify, const std::string& binPath) {
    CallWithoutResult(
        "DownloadFile",
        CallRecord(HelperCall::DownloadFile).Text(filePath).U32(address).U32(skipErase).U32(verify).Text(binPath));
}

void CubeProgrammerAPIClient::SectorErase(std::uint32_t* sectors, std::uint32_t sectorNbr) {
    if (sectorNbr > kMaxMemoryBlock / sizeof(std::uint32_t)) throw Error("SectorErase of more than 16777216 sectors");
    RecordBuilder call = CallRecord(HelperCall::SectorErase).U32(sectorNbr);
    for (std::uint32_t i = 0; i < sectorNbr; ++i) call.U32(sectors[i]);
    CallWithoutResult("SectorErase", call);
}

void CubeProgrammerAPIClient::Reset(TDebugResetMode resetMode) {
    CallWithoutResult("Reset", CallRecord(HelperCall::Reset).I32(resetMode));
}

}  // namespace quillmark
