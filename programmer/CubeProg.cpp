#include "CubeProg.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "Common.h"
#include "CubeProgrammerAPIClient.h"
#include "Error.h"
#include "Platform.h"
#include "SystemEncoding.h"
#include "VendorLibraryLocation.h"

namespace quillmark {

namespace {

// The reset-mode choices, by their index in the window's list.
struct ResetModeChoice {
    TDebugConnectMode connectionMode;
    TDebugResetMode resetMode;  // for the connect and for Reset
};

constexpr std::array<ResetModeChoice, 3> kResetModeChoices{{
    {UNDER_RESET_MODE, HARDWARE_RESET},  // "Hardware"
    {NORMAL_MODE, SOFTWARE_RESET},       // "Software"
    {NORMAL_MODE, CORE_RESET},           // "Core"
}};

std::optional<ResetModeChoice> FindResetModeChoice(std::uint8_t resetMode) {
    if (resetMode >= kResetModeChoices.size()) return std::nullopt;
    return kResetModeChoices[resetMode];
}

// A text field of a probe record: up to its first NUL byte or its whole width.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    const void* end = std::memchr(field, '\0', N);
    const std::size_t length = end != nullptr ? static_cast<const char*>(end) - field : N;
    return FromSystemEncoding(std::string_view(field, length));
}

// The first probe of the list as a record of the current size: the part every library
// lists, then DBG_Sleep and speed left at 0 (off, reliable). Nothing past that part is
// read, since an older library's entry ends there.
TDebugConnectParameters FirstProbe(const TDebugConnectParameters* stLinkList) {
    TDebugConnectParameters probe{};
    std::memcpy(&probe, stLinkList, kListedProbeSize);
    return probe;
}

// The progress of the connection whose library call runs in this thread. The library's
// display callbacks carry no context, and come in the thread that made the call (the
// helper's client runs them while it waits for the call's reply).
thread_local const TCubeProg::LibraryProgress* callingProgress = nullptr;

void TellProgress(std::int32_t current, std::int32_t total) {
    if (callingProgress != nullptr && *callingProgress) (*callingProgress)(current, total);
}

// The display callbacks write to the debugger output and tell the calling connection.
extern "C" {

static void QUILLMARK_CDECL InitProgressBar() {
    platform::DebugOutput(L"InitProgressBar");
    TellProgress(0, 0);
}

static void QUILLMARK_CDECL LogMessage(std::int32_t level, const wchar_t* text) {
    platform::DebugOutput(L"LogMessage " + std::to_wstring(level) + L" " + (text != nullptr ? text : L""));
}

static void QUILLMARK_CDECL LoadBar(std::int32_t x, std::int32_t n) {
    platform::DebugOutput(L"LoadBar " + std::to_wstring(x) + L" " + std::to_wstring(n));
    TellProgress(x, n);
}

}  // extern "C"

}  // namespace

// Lives for the full expression of one call, routing this thread's display callbacks to
// the connection's progress meanwhile.
class TCubeProg::RoutedCall {
public:
    RoutedCall(CubeProgrammerBinding& binding, const LibraryProgress& progress)
        : FBinding(binding), FPrevious(callingProgress) {
        callingProgress = &progress;
    }
    ~RoutedCall() { callingProgress = FPrevious; }
    RoutedCall(const RoutedCall&) = delete;
    RoutedCall& operator=(const RoutedCall&) = delete;

    CubeProgrammerBinding* operator->() const { return &FBinding; }

private:
    CubeProgrammerBinding& FBinding;
    const LibraryProgress* FPrevious;
};

TCubeProg::RoutedCall TCubeProg::Library() const { return RoutedCall(*FCubeProgAPI, FProgress); }

void TCubeProg::FollowProgress(LibraryProgress progress) { FProgress = std::move(progress); }

TCubeProg::TCubeProg(std::string path, std::uint8_t resetMode)
    : FCubeProgPath(std::move(path)), FResetMode(resetMode) {}

TCubeProg::~TCubeProg() = default;

void TCubeProg::Open() {
    try {
        FCubeProgAPI = std::make_unique<CubeProgrammerAPIClient>(VendorLibraryPath(FCubeProgPath));
        Library()->SetDisplayCallbacks(TDisplayCallBacks{InitProgressBar, LogMessage, LoadBar});

        PDebugConnectParameters stLinkList = nullptr;
        // A list pointer left null is taken as an empty list rather than read.
        if (Library()->GetStLinkList(&stLinkList, 0) == 0 || stLinkList == nullptr)
            throw Error(ErrorKind::CheckTheProbe, "ST-LINK adapter not found");
        Library()->SetLoadersPath(VendorLoadersPath(FCubeProgPath));

        FDCP = FirstProbe(stLinkList);
        if (const auto choice = FindResetModeChoice(FResetMode)) {
            FDCP.connectionMode = static_cast<std::uint8_t>(choice->connectionMode);
            FDCP.resetMode = static_cast<std::uint8_t>(choice->resetMode);
        }
        Library()->ConnectStLink(FDCP);
        FIsConnected = true;
    } catch (...) {
        Close();
        throw;
    }
}

void TCubeProg::Close() {
    if (!FCubeProgAPI) return;
    if (FIsConnected) {
        Library()->Disconnect();
        FIsConnected = false;
    }
    Library()->DeleteInterfaceList();
    FCubeProgAPI.reset();
}

void TCubeProg::CheckConnected() const {
    if (!FIsConnected) throw Error("ST-LINK no connection");
}

std::string TCubeProg::SerialNumber() const {
    CheckConnected();
    return FieldText(FDCP.serialNumber);
}

std::string TCubeProg::FirmwareVersion() const {
    CheckConnected();
    return FieldText(FDCP.firmwareVersion);
}

std::string TCubeProg::TargetVoltage() const {
    CheckConnected();
    return FieldText(FDCP.targetVoltage);
}

std::int32_t TCubeProg::Frequency() const {
    CheckConnected();
    return FDCP.frequency;
}

void TCubeProg::ReadMemory(std::uint32_t addr, std::uint32_t size, std::uint8_t* data) {
    CheckConnected();
    std::uint8_t* buffer = nullptr;
    Library()->ReadMemory(addr, &buffer, size);
    if (size == 0) return;
    // A library that reports success without handing out the bytes has read nothing.
    if (buffer == nullptr) throw Error("ReadMemory handed out no data");
    std::memcpy(data, buffer, size);
}

void TCubeProg::WriteMemory(std::uint32_t addr, std::uint32_t size, const std::uint8_t* data) {
    CheckConnected();
    Library()->WriteMemory(addr, data, size);
}

void TCubeProg::ReadMemory(const std::string& fileName, std::uint32_t addr, std::uint32_t size) {
    CheckConnected();
    Library()->SaveMemoryToFile(addr, size, fileName);
}

void TCubeProg::WriteMemory(const std::string& fileName, std::uint32_t addr, bool skipErase, bool verify) {
    CheckConnected();
    Library()->DownloadFile(fileName, addr, static_cast<std::uint32_t>(ChooseInt(skipErase, 1, 0)),
                            static_cast<std::uint32_t>(ChooseInt(verify, 1, 0)), "");
}

void TCubeProg::EraseSectors(std::uint32_t sector, std::uint32_t count) {
    CheckConnected();
    if (count == 0) return;
    std::vector<std::uint32_t> sectors(count);
    for (std::uint32_t i = 0; i < count; ++i) sectors[i] = sector + i;
    Library()->SectorErase(sectors.data(), count);
}

void TCubeProg::SetExternalLoader(const std::string& name) {
    // Without a loaded library there is nothing to call.
    if (!FCubeProgAPI) throw Error("ST-LINK no connection");
    PExternalLoader externalLoader = nullptr;
    Library()->SetExternalLoaderPath(name, &externalLoader);
}

void TCubeProg::Cancel() {
    CheckConnected();
    *Library()->GetCancelPointer() = 1;
}

void TCubeProg::Reset() {
    CheckConnected();
    if (const auto choice = FindResetModeChoice(FResetMode)) Library()->Reset(choice->resetMode);
}

}  // namespace quillmark
