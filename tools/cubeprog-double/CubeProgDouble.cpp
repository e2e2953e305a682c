// A stand-in for ST's programmer library (CubeProgrammer_API) that tests load through the
// real binding. It exports the library's sixteen entry points with C linkage, declared as
// the vendor's header does (VendorDeclarations.h), answers as a scenario file tells it, and
// appends one line per call, with its arguments, to a log.
//
// The environment variable QUILLMARK_CUBEPROG_DOUBLE names the scenario file, read anew
// at every call. Its lines are "key value", or a word alone:
//   log PATH                     where the call lines go (appended)
//   probes N                     how many probe records getStLinkList hands out (1)
//   probe.I.serialNumber TEXT    also firmwareVersion, targetVoltage: copied into the
//                                field without a NUL when the text fills it
//   probe.I.frequency N          also connectionMode, resetMode, dbgPort, DBG_Sleep, speed
//   result.ENTRY N               the result of an entry point with a result (0; for
//                                getStLinkList the number of probes)
//   probeList null               getStLinkList leaves the list pointer untouched
//   probeList old                getStLinkList lists one record per probe that ends at
//                                board, as older libraries do, in a block of just that size
//   externalLoader none          setExternalLoaderPath hands out no record
//   hold PATH                    downloadFile stops half-way while that file exists (a minute at most)
//   crash ENTRY                  the entry point crashes the process instead of returning
//                                (downloadFile half-way through the write), as a faulty
//                                library does: an access violation, without a report
//   logMessageSize N             downloadFile's log message is N letters "x" long
//   chdir PATH                   downloadFile makes PATH the current directory and leaves it so
//                                (before it holds or crashes)
//   holdConnect PATH             connectStLink waits while that file exists (a minute at most)
//   loadLibrary NAME             (Windows) getStLinkList loads the DLL NAME by its name alone,
//                                as a library loads a driver of its folder, and logs whence
//   flash PATH                   the device's internal flash from 08000000, kept in that file
//                                (its size is the flash's): readMemory reads it, sectorErase
//                                sets 8 KB sectors to FF, downloadFile (erasing the sectors it
//                                covers unless skipErase) programs 16-byte flash words, each
//                                once after its erase, whatever it holds (see Flash), and
//                                verifies when asked
//   readBuffer null              readMemory reports success and hands out no buffer
//   failWriteAt ADDRESS          downloadFile of a range holding ADDRESS fails, writing nothing
//   breakWriteAt ADDRESS         downloadFile of a range holding ADDRESS erases as ever, programs
//                                the flash words before ADDRESS and fails, as a write broken off
//   readProtected                the device is at read protection level 1: its flash option
//                                status register (FLASH_OPTSR_CUR) tells so, and as the chip
//                                refuses a probe every access to its flash, readMemory there,
//                                downloadFile and sectorErase fail, changing nothing; without
//                                it the register tells level 0
//
// Which entry points exist is fixed when the double is linked (see CMakeLists.txt). Built
// with CUBEPROG_DOUBLE_SIBLING, the double needs shared libraries of its own folder, as the
// vendor's library needs those beside it, and names the one it calls when it loads.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "VendorDeclarations.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#ifdef CUBEPROG_DOUBLE_SIBLING
#include "CubeProgDoubleSibling.h"
#endif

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
        if (space == std::string::npos)
            scenario[line] = "";
        else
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

int Result(const char* entry, long fallback = 0) {
    return static_cast<int>(Number(ReadScenario(), std::string("result.") + entry, fallback));
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Quoted(const char* text) { return text == nullptr ? "null" : "\"" + std::string(text) + "\""; }

// Paths as UTF-8, whatever the platform's own path encoding.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// A wide text as UTF-8: wchar_t holds UTF-16 on Windows, UTF-32 elsewhere. A path does the
// conversion, which for these code units needs no locale.
std::string Utf8(const wchar_t* text) {
    using Unit = std::conditional_t<sizeof(wchar_t) == 2, char16_t, char32_t>;
    const std::basic_string<Unit> units(text, text + std::wcslen(text));
    return Utf8(std::filesystem::path(units));
}

std::string Quoted(const wchar_t* text) { return text == nullptr ? "null" : "\"" + Utf8(text) + "\""; }

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string CurrentDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? "?" : Utf8(current);
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// Lets a test look at its program while the library is busy.
void HoldWhileFileExists(const std::string& path) {
    if (path.empty()) return;
    for (int waited = 0; waited < 6000 && std::ifstream(path).good(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Ends the process as a faulty library does when the scenario asks so for `entry`.
void CrashIfAsked(const char* entry) {
    if (Value(ReadScenario(), "crash", "") != entry) return;
    Log(std::string("crash in ") + entry);
#ifdef _WIN32
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
    // Past any handler a sanitizer installed, so that nothing reports it.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
#endif
}

constexpr int kMaxProbes = 4;
constexpr unsigned char kReserved = 0xA5;

// What the library hands out stays valid while it is loaded.
debugConnectParameters probeList[kMaxProbes];
// The older libraries' list, on the heap so that a read past its end is caught.
constexpr std::size_t kOlderRecordSize = offsetof(debugConnectParameters, DBG_Sleep);
std::vector<unsigned char> olderProbeList;
displayCallBacks callBacks{};
int cancelFlag = 0;
externalLoader loaderRecord{};
std::vector<unsigned char> readBuffer;

// The library's result for a failed flash operation.
constexpr int kFlashError = -6;
constexpr std::uint32_t kFlashStart = 0x08000000;
constexpr std::uint32_t kSectorSize = 0x2000;
// The STM32H7A3/B0 family programs 128-bit flash words.
constexpr std::uint32_t kFlashWord = 16;
// The chip's whole flash address range, both banks, which read protection closes.
constexpr std::uint32_t kFlashEnd = 0x08200000;
// FLASH_OPTSR_CUR and its read protection byte (bits 15:8) at levels 0 and 1.
constexpr std::uint32_t kOptionStatusAddress = 0x5200201C;
constexpr std::uint32_t kRdpLevel0 = 0xAA;
constexpr std::uint32_t kRdpLevel1 = 0xBB;

bool ReadProtected(const Scenario& scenario) { return scenario.count("readProtected") != 0; }

// Whether [address, address + size) touches the flash.
bool TouchesFlash(std::uint32_t address, std::uint64_t size) {
    return size != 0 && address < kFlashEnd && address + size > kFlashStart;
}

// The flash of the scenario's "flash" file; Path is empty when the scenario has none. As on
// the chip, a flash word is programmed once after an erase, whatever its value: a word
// programmed with all FF reads as erased yet takes no second program until its sector is
// erased. The file holds the bytes only, so which of the words that read FF are programmed
// is kept beside it (PATH.words), with a fingerprint of the bytes it belongs to: a flash
// file written anew by a test holds erased words wherever it holds FF.
struct Flash {
    std::string Path;
    std::vector<unsigned char> Bytes;
    std::vector<unsigned char> Programmed;  // per flash word: 1 when programmed since its erase

    static Flash Load(const Scenario& scenario) {
        Flash flash{Value(scenario, "flash", ""), {}, {}};
        if (flash.Path.empty()) return flash;
        std::ifstream file(PathFromUtf8(flash.Path), std::ios::binary);
        flash.Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        flash.LoadProgrammed();
        return flash;
    }
    void Save() const {
        std::ofstream(PathFromUtf8(Path), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        bool programmedErased = false;
        for (std::size_t word = 0; word < Programmed.size() && !programmedErased; ++word)
            programmedErased = Programmed[word] && ReadsErased(word);
        std::error_code error;
        if (!programmedErased) {
            std::filesystem::remove(WordsPath(), error);
            return;
        }
        std::ofstream(WordsPath(), std::ios::binary | std::ios::trunc)
            << Fingerprint() << std::string(Programmed.begin(), Programmed.end());
    }
    // Whether [address, address + size) lies in the flash.
    bool Holds(std::uint32_t address, std::uint64_t size) const {
        return address >= kFlashStart && address - kFlashStart + size <= Bytes.size();
    }
    bool EraseSector(std::uint32_t sector) {
        const std::uint64_t from = std::uint64_t{sector} * kSectorSize;
        if (from + kSectorSize > Bytes.size()) return false;
        std::fill_n(Bytes.begin() + static_cast<std::ptrdiff_t>(from), kSectorSize, 0xFF);
        std::fill_n(Programmed.begin() + static_cast<std::ptrdiff_t>(from / kFlashWord), kSectorSize / kFlashWord, 0);
        return true;
    }
    // Programs the flash words from `address`, a partial last word padded with FF as the
    // library pads it; stops with false at the first word programmed since its erase.
    bool Program(std::uint32_t address, const std::vector<unsigned char>& data) {
        if ((address - kFlashStart) % kFlashWord != 0 || !Holds(address, data.size())) return false;
        const std::size_t firstWord = (address - kFlashStart) / kFlashWord;
        for (std::size_t offset = 0; offset < data.size(); offset += kFlashWord) {
            const std::size_t word = firstWord + offset / kFlashWord;
            if (Programmed[word]) return false;
            const std::size_t length = std::min<std::size_t>(kFlashWord, data.size() - offset);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), length,
                        Bytes.begin() + static_cast<std::ptrdiff_t>(word * kFlashWord));
            Programmed[word] = 1;
        }
        return true;
    }

private:
    std::filesystem::path WordsPath() const { return PathFromUtf8(Path + ".words"); }
    bool ReadsErased(std::size_t word) const {
        const auto first = Bytes.begin() + static_cast<std::ptrdiff_t>(word * kFlashWord);
        const auto end = Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(Bytes.size(), (word + 1) * kFlashWord));
        return std::all_of(first, end, [](unsigned char b) { return b == 0xFF; });
    }
    // FNV-1a of the bytes, in hexadecimal.
    std::string Fingerprint() const {
        std::uint64_t hash = 0xCBF29CE484222325;
        for (const unsigned char b : Bytes) hash = (hash ^ b) * 0x100000001B3;
        char text[17];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
        return text;
    }
    // Words that hold anything but FF are programmed; of those that read FF, the ones the
    // file beside names, when it belongs to these bytes.
    void LoadProgrammed() {
        Programmed.assign((Bytes.size() + kFlashWord - 1) / kFlashWord, 0);
        for (std::size_t word = 0; word < Programmed.size(); ++word) Programmed[word] = !ReadsErased(word);
        std::ifstream file(WordsPath(), std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string stamp = Fingerprint();
        if (saved.size() != stamp.size() + Programmed.size() || saved.compare(0, stamp.size(), stamp) != 0) return;
        for (std::size_t word = 0; word < Programmed.size(); ++word)
            Programmed[word] = Programmed[word] || saved[stamp.size() + word] != 0;
    }
};

std::vector<unsigned char> FileBytes(const wchar_t* path) {
    std::ifstream file(PathFromUtf8(Utf8(path)), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// downloadFile into the scenario's flash: the library's own erase of the sectors the file
// covers unless skipped, the program, and the compare when asked.
int DownloadIntoFlash(Flash& flash, const wchar_t* filePath, std::uint32_t address, bool skipErase, bool verify,
                      const Scenario& scenario) {
    const std::vector<unsigned char> data = FileBytes(filePath);
    if (data.empty() || !flash.Holds(address, data.size())) return kFlashError;
    if (const std::string failAt = Value(scenario, "failWriteAt", ""); !failAt.empty()) {
        const auto failing = static_cast<std::uint32_t>(std::strtoul(failAt.c_str(), nullptr, 0));
        if (failing >= address && failing - address < data.size()) return kFlashError;
    }
    if (!skipErase) {
        const std::uint32_t first = (address - kFlashStart) / kSectorSize;
        const std::uint32_t last = static_cast<std::uint32_t>((address - kFlashStart + data.size() - 1) / kSectorSize);
        for (std::uint32_t sector = first; sector <= last; ++sector) flash.EraseSector(sector);
        Log("erased sectors " + std::to_string(first) + "-" + std::to_string(last));
    }
    if (const std::string breakAt = Value(scenario, "breakWriteAt", ""); !breakAt.empty()) {
        const auto breaking = static_cast<std::uint32_t>(std::strtoul(breakAt.c_str(), nullptr, 0));
        if (breaking >= address && breaking - address < data.size()) {
            const std::size_t before = (breaking - address) / kFlashWord * kFlashWord;
            flash.Program(address, std::vector<unsigned char>(data.begin(), data.begin() + before));
            flash.Save();
            return kFlashError;
        }
    }
    const bool programmed = flash.Program(address, data);
    flash.Save();
    if (!programmed) return kFlashError;
    if (verify && !std::equal(data.begin(), data.end(), flash.Bytes.begin() + (address - kFlashStart)))
        return kFlashError;
    return 0;
}

// Probe I as the scenario describes it; the frequency tables, the alignment gap and the
// board field carry a pattern so that a test sees whether they reach connectStLink
// unchanged. A current library fills DBG_Sleep and speed too; the defaults here differ
// from what a connect should pass.
debugConnectParameters MakeProbe(const Scenario& scenario, int i) {
    const std::string prefix = "probe." + std::to_string(i) + ".";
    debugConnectParameters probe;
    std::memset(&probe, kReserved, sizeof probe);
    probe.dbgPort = static_cast<debugPort>(Number(scenario, prefix + "dbgPort", SWD));
    probe.index = i;
    CopyText(probe.serialNumber, Value(scenario, prefix + "serialNumber", "SN" + std::to_string(i)));
    CopyText(probe.firmwareVersion, Value(scenario, prefix + "firmwareVersion", "V3J7M2"));
    CopyText(probe.targetVoltage, Value(scenario, prefix + "targetVoltage", "3.24"));
    probe.accessPortNumber = 1;
    probe.accessPort = 0;
    probe.connectionMode = static_cast<debugConnectMode>(Number(scenario, prefix + "connectionMode", HOTPLUG_MODE));
    probe.resetMode = static_cast<debugResetMode>(Number(scenario, prefix + "resetMode", SOFTWARE_RESET));
    probe.isOldFirmware = 0;
    probe.frequency = static_cast<int>(Number(scenario, prefix + "frequency", 24000));
    probe.isBridge = 0;
    probe.shared = 0;
    for (std::size_t b = 0; b < sizeof probe.board; ++b) probe.board[b] = static_cast<char>(b);
    probe.DBG_Sleep = static_cast<int>(Number(scenario, prefix + "DBG_Sleep", 1));
    probe.speed = static_cast<int>(Number(scenario, prefix + "speed", 1));
    return probe;
}

// The byte offsets before DBG_Sleep at which a record differs from the probe it was
// copied from, the alignment gap after targetVoltage aside. DBG_Sleep and speed are
// logged by value instead.
std::string ChangedBytes(const debugConnectParameters& record) {
    const int index = record.index;
    if (index < 0 || index >= kMaxProbes) return "unknown-probe";
    const auto* a = reinterpret_cast<const unsigned char*>(&record);
    const auto* b = reinterpret_cast<const unsigned char*>(&probeList[index]);
    constexpr std::size_t gap = offsetof(debugConnectParameters, targetVoltage) + 5;
    std::string changed;
    for (std::size_t i = 0; i < offsetof(debugConnectParameters, DBG_Sleep); ++i) {
        if (i == gap || i == gap + 1 || a[i] == b[i]) continue;
        changed += (changed.empty() ? "" : ",") + std::to_string(i);
    }
    return changed.empty() ? "none" : changed;
}

std::string FileSizeText(const wchar_t* path) {
    if (path == nullptr) return "none";
    std::ifstream file(PathFromUtf8(Utf8(path)), std::ios::binary | std::ios::ate);
    return file ? std::to_string(static_cast<long long>(file.tellg())) : "none";
}

#ifdef CUBEPROG_DOUBLE_SIBLING
}  // namespace

const char* cubeprog_double_library_name() { return "CubeProgrammer_API"; }

namespace {

std::string LoadLine() { return "load cwd=" + CurrentDirectory() + " sibling=" + cubeprog_double_sibling_name(); }
#else
std::string LoadLine() { return "load cwd=" + CurrentDirectory(); }
#endif

__attribute__((constructor)) void OnLoad() { Log(LoadLine()); }
__attribute__((destructor)) void OnUnload() { Log("unload"); }

}  // namespace

VENDOR_EXPORT void VENDOR_CDECL setDisplayCallbacks(displayCallBacks c) {
    callBacks = c;
    Log(std::string("setDisplayCallbacks initProgressBar=") + (c.initProgressBar ? "set" : "null") +
        " logMessage=" + (c.logMessage ? "set" : "null") + " loadBar=" + (c.loadBar ? "set" : "null"));
}

#ifdef _WIN32
namespace {

// Loads the DLL by its name alone and keeps it; logs the folder it came from.
void LoadByName(const std::string& name) {
    const HMODULE module = LoadLibraryA(name.c_str());
    if (module == nullptr) {
        Log("loadLibrary " + name + " failed");
        return;
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    Log("loadLibrary " + name + " from=" + Utf8(std::filesystem::path(std::wstring(path, length)).parent_path()));
}

}  // namespace
#endif

VENDOR_EXPORT int VENDOR_CDECL getStLinkList(debugConnectParameters** stLinkList, int shared) {
    const Scenario scenario = ReadScenario();
    const long probes = Number(scenario, "probes", 1);
    Log("getStLinkList shared=" + std::to_string(shared) + " cwd=" + CurrentDirectory());
    CrashIfAsked("getStLinkList");
#ifdef _WIN32
    if (const std::string name = Value(scenario, "loadLibrary", ""); !name.empty()) LoadByName(name);
#endif
    for (int i = 0; i < kMaxProbes; ++i) probeList[i] = MakeProbe(scenario, i);
    const std::string shape = Value(scenario, "probeList", "");
    if (shape == "old") {
        const long listed = std::clamp(probes, 1L, long{kMaxProbes});
        olderProbeList.assign(static_cast<std::size_t>(listed) * kOlderRecordSize, 0);
        for (long i = 0; i < listed; ++i)
            std::memcpy(&olderProbeList[static_cast<std::size_t>(i) * kOlderRecordSize], &probeList[i],
                        kOlderRecordSize);
        *stLinkList = reinterpret_cast<debugConnectParameters*>(olderProbeList.data());
    } else if (shape != "null") {
        *stLinkList = probeList;
    }
    return Result("getStLinkList", probes);
}

VENDOR_EXPORT void VENDOR_CDECL setLoadersPath(const char* path) { Log("setLoadersPath path=" + Quoted(path)); }

VENDOR_EXPORT int VENDOR_CDECL connectStLink(debugConnectParameters debugParameters) {
    std::ostringstream line;
    line << "connectStLink index=" << debugParameters.index
         << " dbgPort=" << static_cast<long long>(debugParameters.dbgPort)
         << " connectionMode=" << static_cast<long long>(debugParameters.connectionMode)
         << " resetMode=" << static_cast<long long>(debugParameters.resetMode)
         << " DBG_Sleep=" << debugParameters.DBG_Sleep << " speed=" << debugParameters.speed
         << " changed=" << ChangedBytes(debugParameters);
    Log(line.str());
    HoldWhileFileExists(Value(ReadScenario(), "holdConnect", ""));
    CrashIfAsked("connectStLink");
    return Result("connectStLink");
}

VENDOR_EXPORT void VENDOR_CDECL disconnect() {
    Log("disconnect");
    CrashIfAsked("disconnect");
}

VENDOR_EXPORT int VENDOR_CDECL readMemory(unsigned int address, unsigned char** data, unsigned int size) {
    Log("readMemory address=" + Hex(address) + " size=" + std::to_string(size));
    const Scenario scenario = ReadScenario();
    if (Value(scenario, "readBuffer", "") == "null") return Result("readMemory");
    if (address == kOptionStatusAddress && size == 4) {
        const std::uint32_t status = (ReadProtected(scenario) ? kRdpLevel1 : kRdpLevel0) << 8;
        readBuffer.assign({static_cast<unsigned char>(status), static_cast<unsigned char>(status >> 8), 0, 0});
        *data = readBuffer.data();
        return Result("readMemory");
    }
    if (ReadProtected(scenario) && TouchesFlash(address, size)) return kFlashError;
    const Flash flash = Flash::Load(scenario);
    if (flash.Path.empty()) {
        readBuffer.resize(size);
        for (std::size_t i = 0; i < size; ++i) readBuffer[i] = static_cast<unsigned char>(address + i);
        *data = readBuffer.data();
        return Result("readMemory");
    }
    if (!flash.Holds(address, size)) return kFlashError;
    const auto first = flash.Bytes.begin() + (address - kFlashStart);
    readBuffer.assign(first, first + size);
    *data = readBuffer.data();
    return Result("readMemory");
}

VENDOR_EXPORT int VENDOR_CDECL writeMemory(unsigned int address, unsigned char* data, unsigned int size) {
    std::string bytes;
    for (unsigned int i = 0; i < size && i < 16; ++i) bytes += Hex(data[i]).substr(8) + (i + 1 < size ? " " : "");
    Log("writeMemory address=" + Hex(address) + " size=" + std::to_string(size) + " data=" + bytes);
    return Result("writeMemory");
}

VENDOR_EXPORT void VENDOR_CDECL deleteInterfaceList() { Log("deleteInterfaceList"); }

VENDOR_EXPORT void VENDOR_CDECL setExternalLoaderPath(const char* path, externalLoader** externalLoaderInfo) {
    Log("setExternalLoaderPath path=" + Quoted(path));
    if (Value(ReadScenario(), "externalLoader", "") != "none") *externalLoaderInfo = &loaderRecord;
}

VENDOR_EXPORT void VENDOR_CDECL deleteLoaders() { Log("deleteLoaders"); }

VENDOR_EXPORT void VENDOR_CDECL removeExternalLoader(const char* path) {
    Log("removeExternalLoader path=" + Quoted(path));
}

VENDOR_EXPORT int* VENDOR_CDECL getCancelPointer() {
    Log("getCancelPointer flag=" + std::to_string(cancelFlag));
    return &cancelFlag;
}

VENDOR_EXPORT int VENDOR_CDECL saveMemoryToFile(unsigned int address, unsigned int size, const wchar_t* sFileName) {
    Log("saveMemoryToFile address=" + Hex(address) + " size=" + std::to_string(size) +
        " sFileName=" + Quoted(sFileName));
    return Result("saveMemoryToFile");
}

VENDOR_EXPORT int VENDOR_CDECL downloadFile(const wchar_t* filePath, unsigned int address, unsigned int skipErase,
                                            unsigned int verify, const wchar_t* binPath) {
    Log("downloadFile filePath=" + Quoted(filePath) + " address=" + Hex(address) + " skipErase=" + Hex(skipErase) +
        " verify=" + Hex(verify) + " binPath=" + Quoted(binPath) + " fileSize=" + FileSizeText(filePath));
    // Progress as the real library reports it while it writes.
    const Scenario scenario = ReadScenario();
    const long logSize = Number(scenario, "logMessageSize", 0);
    const std::wstring logText =
        logSize > 0 ? std::wstring(static_cast<std::size_t>(logSize), L'x') : std::wstring(L"Download in Progress:");
    if (callBacks.initProgressBar) callBacks.initProgressBar();
    if (callBacks.logMessage) callBacks.logMessage(1, logText.c_str());
    if (callBacks.loadBar) callBacks.loadBar(50, 100);
    if (const std::string folder = Value(scenario, "chdir", ""); !folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(PathFromUtf8(folder), error);
    }
    HoldWhileFileExists(Value(scenario, "hold", ""));
    CrashIfAsked("downloadFile");
    if (callBacks.loadBar) callBacks.loadBar(100, 100);
    if (ReadProtected(scenario)) return kFlashError;
    Flash flash = Flash::Load(scenario);
    if (!flash.Path.empty()) {
        const int written = DownloadIntoFlash(flash, filePath, address, skipErase != 0, verify != 0, scenario);
        if (written != 0) return written;
    }
    return Result("downloadFile");
}

VENDOR_EXPORT int VENDOR_CDECL sectorErase(unsigned int* Sectors, unsigned int sectorNbr) {
    std::string sectors;
    for (unsigned int i = 0; i < sectorNbr; ++i) sectors += (i ? "," : "") + std::to_string(Sectors[i]);
    Log("sectorErase sectorNbr=" + std::to_string(sectorNbr) + " Sectors=" + sectors);
    const Scenario scenario = ReadScenario();
    if (ReadProtected(scenario)) return kFlashError;
    Flash flash = Flash::Load(scenario);
    if (!flash.Path.empty()) {
        for (unsigned int i = 0; i < sectorNbr; ++i)
            if (!flash.EraseSector(Sectors[i])) return kFlashError;
        flash.Save();
    }
    return Result("sectorErase");
}

VENDOR_EXPORT int VENDOR_CDECL reset(debugResetMode rstMode) {
    Log("reset rstMode=" + Hex(static_cast<std::uint32_t>(rstMode)));
    CrashIfAsked("reset");
    return Result("reset");
}
