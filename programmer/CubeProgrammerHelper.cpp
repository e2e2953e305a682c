#include "CubeProgrammerHelper.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "CubeProgrammerAPI.h"
#include "Error.h"
#include "Platform.h"
#include "Unicode.h"

namespace quillmark {
namespace {

// Where the display callbacks send their records; the library calls them without a context.
ByteStream* callbackStream = nullptr;

// A text of the library as UTF-8, cut to what a record takes (not inside a character).
std::string LibraryText(const wchar_t* text) {
    std::wstring_view wide(text);
    if (wide.size() > kMaxLibraryText) wide = wide.substr(0, kMaxLibraryText);
    std::string utf8 = Utf8FromWide(wide);
    if (utf8.size() > kMaxLibraryText) {
        std::size_t cut = kMaxLibraryText;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        utf8.resize(cut);
    }
    return utf8;
}

void Send(const RecordBuilder& record) {
    if (callbackStream != nullptr) callbackStream->WriteAll(record.Encoded());
}

RecordBuilder Reply(HelperReply kind) { return RecordBuilder(static_cast<std::uint8_t>(kind)); }

extern "C" {

static void QUILLMARK_CDECL ForwardInitProgressBar() { Send(Reply(HelperReply::InitProgressBar)); }

static void QUILLMARK_CDECL ForwardLogMessage(std::int32_t level, const wchar_t* text) {
    Send(Reply(HelperReply::LogMessage).I32(level).Text(text != nullptr ? LibraryText(text) : ""));
}

static void QUILLMARK_CDECL ForwardLoadBar(std::int32_t x, std::int32_t n) {
    Send(Reply(HelperReply::LoadBar).I32(x).I32(n));
}

}  // extern "C"

// The largest call: a block of memory to write, or the sector list of an erase.
constexpr std::size_t kMaxCallRecord = kMaxPlainRecord + kMaxMemoryBlock;

class CallServer {
public:
    // Makes one call; the library's failures go back as Failed.
    RecordBuilder Answer(HelperCall call, RecordParser& fields) {
        try {
            return Make(call, fields);
        } catch (const Error& error) {
            return Reply(HelperReply::Failed).U8(static_cast<std::uint8_t>(error.Kind())).Text(error.what());
        }
    }

private:
    CubeProgrammerBinding& Binding() {
        if (!FBinding) throw Error(ErrorKind::NameTheInstallation, "LoadLibrary failed");
        return *FBinding;
    }

    RecordBuilder Make(HelperCall call, RecordParser& fields) {
        RecordBuilder done = Reply(HelperReply::Done);
        switch (call) {
            case HelperCall::Load: {
                const std::string path = fields.Text();
                fields.End();
                FBinding.reset();
                FBinding = std::make_unique<TCubeProgrammerAPI>(path);
                break;
            }
            case HelperCall::SetDisplayCallbacks: {
                const std::uint8_t has = fields.U8();
                fields.End();
                Binding().SetDisplayCallbacks(
                    TDisplayCallBacks{(has & kHasInitProgressBar) != 0 ? ForwardInitProgressBar : nullptr,
                                      (has & kHasLogMessage) != 0 ? ForwardLogMessage : nullptr,
                                      (has & kHasLoadBar) != 0 ? ForwardLoadBar : nullptr});
                break;
            }
            case HelperCall::GetStLinkList: {
                const std::int32_t shared = fields.I32();
                fields.End();
                // A pointer no library hands out tells whether it set the variable.
                PDebugConnectParameters untouched;
                std::memset(&untouched, 0xFF, sizeof untouched);
                PDebugConnectParameters list = untouched;
                const std::int32_t result = Binding().GetStLinkList(&list, shared);
                const ListPointer state = list == untouched ? ListPointer::Untouched
                                          : list == nullptr ? ListPointer::Null
                                                            : ListPointer::List;
                done.I32(result).U8(static_cast<std::uint8_t>(state));
                // Only a non-empty list is read, and of it only what every library lists.
                if (state == ListPointer::List) done.Block(list, result != 0 ? kListedProbeSize : 0);
                break;
            }
            case HelperCall::DeleteInterfaceList:
                fields.End();
                Binding().DeleteInterfaceList();
                break;
            case HelperCall::SetLoadersPath: {
                const std::string path = fields.Text();
                fields.End();
                Binding().SetLoadersPath(path);
                break;
            }
            case HelperCall::ConnectStLink: {
                const std::string_view record = fields.Block();
                fields.End();
                if (record.size() != sizeof(TDebugConnectParameters)) throw MalformedRecord();
                TDebugConnectParameters parameters;
                std::memcpy(&parameters, record.data(), sizeof parameters);
                Binding().ConnectStLink(parameters);
                break;
            }
            case HelperCall::Disconnect:
                fields.End();
                Binding().Disconnect();
                break;
            case HelperCall::ReadMemory: {
                const std::uint32_t address = fields.U32();
                const std::uint32_t size = fields.U32();
                fields.End();
                if (size > kMaxMemoryBlock) throw MalformedRecord();
                std::uint8_t* buffer = nullptr;
                Binding().ReadMemory(address, &buffer, size);
                done.U8(buffer != nullptr ? 1 : 0);
                done.Block(buffer, buffer != nullptr ? size : 0);
                break;
            }
            case HelperCall::WriteMemory: {
                const std::uint32_t address = fields.U32();
                const std::string_view data = fields.Block();
                fields.End();
                Binding().WriteMemory(address, reinterpret_cast<const std::uint8_t*>(data.data()),
                                      static_cast<std::uint32_t>(data.size()));
                break;
            }
            case HelperCall::SetExternalLoaderPath: {
                const std::string path = fields.Text();
                fields.End();
                PExternalLoader loader = nullptr;
                Binding().SetExternalLoaderPath(path, &loader);
                break;
            }
            case HelperCall::DeleteLoaders:
                fields.End();
                Binding().DeleteLoaders();
                break;
            case HelperCall::RemoveExternalLoader: {
                const std::string path = fields.Text();
                fields.End();
                Binding().RemoveExternalLoader(path);
                break;
            }
            case HelperCall::GetCancelPointer:
                fields.End();
                FCancelPointer = Binding().GetCancelPointer();
                break;
            case HelperCall::SetCancelFlag: {
                const std::int32_t value = fields.I32();
                fields.End();
                // As the program would have stored it: through the library's pointer.
                *FCancelPointer = value;
                break;
            }
            case HelperCall::SaveMemoryToFile: {
                const std::uint32_t address = fields.U32();
                const std::uint32_t size = fields.U32();
                const std::string fileName = fields.Text();
                fields.End();
                Binding().SaveMemoryToFile(address, size, fileName);
                break;
            }
            case HelperCall::DownloadFile: {
                const std::string filePath = fields.Text();
                const std::uint32_t address = fields.U32();
                const std::uint32_t skipErase = fields.U32();
                const std::uint32_t verify = fields.U32();
                const std::string binPath = fields.Text();
                fields.End();
                Binding().DownloadFile(filePath, address, skipErase, verify, binPath);
                break;
            }
            case HelperCall::SectorErase: {
                const std::uint32_t count = fields.U32();
                if (count > kMaxMemoryBlock / sizeof(std::uint32_t)) throw MalformedRecord();
                std::vector<std::uint32_t> sectors(count);
                for (std::uint32_t& sector : sectors) sector = fields.U32();
                fields.End();
                Binding().SectorErase(sectors.data(), count);
                break;
            }
            case HelperCall::Reset: {
                const std::int32_t mode = fields.I32();
                fields.End();
                Binding().Reset(static_cast<TDebugResetMode>(mode));
                break;
            }
            default:
                throw MalformedRecord();
        }
        return done;
    }

    std::unique_ptr<TCubeProgrammerAPI> FBinding;
    std::int32_t* FCancelPointer = nullptr;
};

}  // namespace

std::string CubeProgrammerHelperFileName() {
#ifdef _WIN32
    return "quillmark-cubeprog-helper.exe";
#else
    return "quillmark-cubeprog-helper";
#endif
}

int ServeCubeProgrammerCalls(ByteStream& program) {
    callbackStream = &program;
    CallServer server;
    try {
        while (const std::optional<Record> call = ReadRecord(program, kMaxCallRecord)) {
            RecordParser fields(call->Body);
            if (!program.WriteAll(server.Answer(static_cast<HelperCall>(call->Kind), fields).Encoded())) break;
        }
    } catch (const MalformedRecord&) {
        return 2;
    }
    return 0;
}

}  // namespace quillmark
