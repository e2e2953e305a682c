// A stand-in for ST's programmer library (CubeProgrammer_API) that tests load through the
// real binding. It exports the library's sixteen entry points with C linkage, answers as a
// scenario file tells it, and appends one line per call, with its arguments, to a log.
//
// The environment variable QUILLMARK_CUBEPROG_DOUBLE names the scenario file, read anew
// at every call. Its lines are "key value":
//   log PATH                     where the call lines go (appended)
//   probes N                     how many probe records getStLinkList hands out (1)
//   probe.I.serialNumber TEXT    also firmwareVersion, targetVoltage: copied into the
//                                field without a NUL when the text fills it
//   probe.I.frequency N          also connectionMode, resetMode, dbgPort
//   result.ENTRY N               the result of an entry point with a result (0; for
//                                getStLinkList the number of probes)
//   probeList null               getStLinkList leaves the list pointer untouched
//   externalLoader none          setExternalLoaderPath hands out no record
//
// Which entry points exist is fixed when the double is linked (see CMakeLists.txt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "CubeProgrammerRecords.h"

using namespace quillmark;

namespace {

using Scenario = std::map<std::string, std::string>;

Scenario ReadScenario() {
    Scenario scenario;
    const char* path = std::getenv("QUILLMARK_CUBEPROG_DOUBLE");
    if (path == nullptr) return scenario;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        scenario[line.substr(0, space)] = line.substr(space + 1);
    }
    return scenario;
}

std::string Value(const Scenario& scenario, const std::string& key, const std::string& fallback) {
    const auto found = scenario.find(key);
    return found != scenario.end() ? found->second : fallback;
}

long Number(const Scenario& scenario, const std::string& key, long fallback) {
    const auto found = scenario.find(key);
    return found != scenario.end() ? std::strtol(found->second.c_str(), nullptr, 0) : fallback;
}

void Log(const std::string& line) {
    const std::string path = Value(ReadScenario(), "log", "");
    if (path.empty()) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

std::int32_t Result(const char* entry, long fallback = 0) {
    return static_cast<std::int32_t>(Number(ReadScenario(), std::string("result.") + entry, fallback));
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Quoted(const char* text) {
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

// Wide texts are logged as UTF-8; every test text is ASCII or plain code points.
std::string Quoted(const wchar_t* text) {
    if (text == nullptr) return "null";
    std::string utf8;
    for (; *text != 0; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return "\"" + utf8 + "\"";
}

std::string CurrentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?";
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

constexpr int kMaxProbes = 4;
constexpr std::uint8_t kReserved = 0xA5;

// What the library hands out stays valid while it is loaded.
TDebugConnectParameters probeList[kMaxProbes];
TDisplayCallBacks callBacks{};
std::int32_t cancelFlag = 0;
TExternalLoader externalLoader{};
std::uint8_t memoryBuffer[256];

// Probe I as the scenario describes it; reserved bytes and the board field carry a
// pattern so that a test sees whether they reach connectStLink unchanged.
TDebugConnectParameters MakeProbe(const Scenario& scenario, int i) {
    const std::string prefix = "probe." + std::to_string(i) + ".";
    TDebugConnectParameters probe;
    std::memset(&probe, kReserved, sizeof probe);
    probe.dbgPort = static_cast<std::uint8_t>(Number(scenario, prefix + "dbgPort", SWD));
    probe.index = i;
    CopyText(probe.serialNumber, Value(scenario, prefix + "serialNumber", "SN" + std::to_string(i)));
    CopyText(probe.firmwareVersion, Value(scenario, prefix + "firmwareVersion", "V3J7M2"));
    CopyText(probe.targetVoltage, Value(scenario, prefix + "targetVoltage", "3.24"));
    probe.accessPortNumber = 1;
    probe.accessPort = 0;
    probe.connectionMode =
        static_cast<std::uint8_t>(Number(scenario, prefix + "connectionMode", HOTPLUG_MODE));
    probe.resetMode = static_cast<std::uint8_t>(Number(scenario, prefix + "resetMode", SOFTWARE_RESET));
    probe.isOldFirmware = 0;
    probe.frequency = static_cast<std::int32_t>(Number(scenario, prefix + "frequency", 24000));
    probe.isBridge = 0;
    probe.shared = 0;
    for (std::size_t b = 0; b < sizeof probe.board; ++b) probe.board[b] = static_cast<std::uint8_t>(b);
    return probe;
}

// The byte offsets at which a record differs from the probe it was copied from, the
// alignment gap (66, 67) aside.
std::string ChangedBytes(const TDebugConnectParameters& record) {
    const int index = record.index;
    if (index < 0 || index >= kMaxProbes) return "unknown-probe";
    const auto* a = reinterpret_cast<const std::uint8_t*>(&record);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&probeList[index]);
    std::string changed;
    for (std::size_t i = 0; i < sizeof record; ++i) {
        if (i == 66 || i == 67 || a[i] == b[i]) continue;
        changed += (changed.empty() ? "" : ",") + std::to_string(i);
    }
    return changed.empty() ? "none" : changed;
}

std::string FileSizeText(const wchar_t* path) {
    if (path == nullptr) return "none";
    std::string name = Quoted(path);
    name = name.substr(1, name.size() - 2);
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    return file ? std::to_string(static_cast<long long>(file.tellg())) : "none";
}

__attribute__((constructor)) void OnLoad() { Log("load cwd=" + CurrentDirectory()); }
__attribute__((destructor)) void OnUnload() { Log("unload"); }

}  // namespace

extern "C" {

void setDisplayCallbacks(TDisplayCallBacks c) {
    callBacks = c;
    Log(std::string("setDisplayCallbacks initProgressBar=") + (c.initProgressBar ? "set" : "null") +
        " logMessage=" + (c.logMessage ? "set" : "null") + " loadBar=" + (c.loadBar ? "set" : "null"));
}

std::int32_t getStLinkList(TDebugConnectParameters** stLinkList, std::int32_t shared) {
    const Scenario scenario = ReadScenario();
    const long probes = Number(scenario, "probes", 1);
    Log("getStLinkList shared=" + std::to_string(shared) + " cwd=" + CurrentDirectory());
    for (int i = 0; i < kMaxProbes; ++i) probeList[i] = MakeProbe(scenario, i);
    if (Value(scenario, "probeList", "") != "null") *stLinkList = probeList;
    return Result("getStLinkList", probes);
}

void setLoadersPath(const char* path) { Log("setLoadersPath path=" + Quoted(path)); }

std::int32_t connectStLink(TDebugConnectParameters debugParameters) {
    std::ostringstream line;
    line << "connectStLink index=" << debugParameters.index
         << " dbgPort=" << int{debugParameters.dbgPort}
         << " connectionMode=" << int{debugParameters.connectionMode}
         << " resetMode=" << int{debugParameters.resetMode}
         << " changed=" << ChangedBytes(debugParameters);
    Log(line.str());
    return Result("connectStLink");
}

void disconnect() { Log("disconnect"); }

std::int32_t readMemory(std::uint32_t address, std::uint8_t** data, std::uint32_t size) {
    Log("readMemory address=" + Hex(address) + " size=" + std::to_string(size));
    for (std::size_t i = 0; i < sizeof memoryBuffer; ++i)
        memoryBuffer[i] = static_cast<std::uint8_t>(address + i);
    *data = memoryBuffer;
    return Result("readMemory");
}

std::int32_t writeMemory(std::uint32_t address, std::uint8_t* data, std::uint32_t size) {
    std::string bytes;
    for (std::uint32_t i = 0; i < size && i < 16; ++i) bytes += Hex(data[i]).substr(8) + (i + 1 < size ? " " : "");
    Log("writeMemory address=" + Hex(address) + " size=" + std::to_string(size) + " data=" + bytes);
    return Result("writeMemory");
}

void deleteInterfaceList() { Log("deleteInterfaceList"); }

void setExternalLoaderPath(const char* path, TExternalLoader** externalLoaderInfo) {
    Log("setExternalLoaderPath path=" + Quoted(path));
    if (Value(ReadScenario(), "externalLoader", "") != "none") *externalLoaderInfo = &externalLoader;
}

void deleteLoaders() { Log("deleteLoaders"); }

void removeExternalLoader(const char* path) { Log("removeExternalLoader path=" + Quoted(path)); }

std::int32_t* getCancelPointer() {
    Log("getCancelPointer flag=" + std::to_string(cancelFlag));
    return &cancelFlag;
}

std::int32_t saveMemoryToFile(std::uint32_t address, std::uint32_t size, const wchar_t* sFileName) {
    Log("saveMemoryToFile address=" + Hex(address) + " size=" + std::to_string(size) +
        " sFileName=" + Quoted(sFileName));
    return Result("saveMemoryToFile");
}

std::int32_t downloadFile(const wchar_t* filePath, std::uint32_t address, std::uint32_t skipErase,
                          std::uint32_t verify, const wchar_t* binPath) {
    Log("downloadFile filePath=" + Quoted(filePath) + " address=" + Hex(address) +
        " skipErase=" + Hex(skipErase) + " verify=" + Hex(verify) + " binPath=" + Quoted(binPath) +
        " fileSize=" + FileSizeText(filePath));
    // Progress as the real library reports it while it writes.
    if (callBacks.initProgressBar) callBacks.initProgressBar();
    if (callBacks.logMessage) callBacks.logMessage(1, L"Download in Progress:");
    if (callBacks.loadBar) {
        callBacks.loadBar(50, 100);
        callBacks.loadBar(100, 100);
    }
    return Result("downloadFile");
}

std::int32_t sectorErase(std::uint32_t* Sectors, std::uint32_t sectorNbr) {
    std::string sectors;
    for (std::uint32_t i = 0; i < sectorNbr; ++i) sectors += (i ? "," : "") + std::to_string(Sectors[i]);
    Log("sectorErase sectorNbr=" + std::to_string(sectorNbr) + " Sectors=" + sectors);
    return Result("sectorErase");
}

std::int32_t reset(std::uint32_t rstMode) {
    Log("reset rstMode=" + Hex(rstMode));
    return Result("reset");
}

}  // extern "C"
