#pragma once
// The records, enumerations and entry-point types exchanged with ST's programmer library
// (CubeProgrammer_API). Every offset below is part of the library's binary interface; the
// checks at the end pin them: the library's own layout where pointers take 4 bytes, the
// natural layout of the same structures on a 64-bit build.
#include <cstddef>
#include <cstdint>

// The library's entry points and our callbacks use the C calling convention.
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define QUILLMARK_CDECL __cdecl
#else
#define QUILLMARK_CDECL
#endif

namespace quillmark {

// As arguments the enumerations are 32-bit values; inside TDebugConnectParameters each one
// takes one byte followed by three reserved bytes.
enum TDebugPort : std::int32_t { JTAG = 0, SWD = 1 };

enum TDebugConnectMode : std::int32_t {
    NORMAL_MODE = 0,
    HOTPLUG_MODE = 1,
    UNDER_RESET_MODE = 2,
    POWER_DOWN_MODE = 3,
    PRE_RESET_MODE = 4,
};

enum TDebugResetMode : std::int32_t { SOFTWARE_RESET = 0, HARDWARE_RESET = 1, CORE_RESET = 2 };

struct TFrequencies {
    std::uint8_t jtagFreq[48];
    std::uint32_t jtagFreqNumber;
    std::uint8_t swdFreq[48];
    std::uint32_t swdFreqNumber;
};

// One probe, and how to connect through it. The texts end at their first NUL byte or at
// the end of their field. Bytes 66 and 67 are an alignment gap. Current libraries take the
// record with DBG_Sleep and speed; older ones end it at board and ignore what follows.
struct TDebugConnectParameters {
    std::uint8_t dbgPort;  // TDebugPort
    std::uint8_t dummy1[3];
    std::int32_t index;
    char serialNumber[33];
    char firmwareVersion[20];
    char targetVoltage[5];
    std::int32_t accessPortNumber;
    std::int32_t accessPort;
    std::uint8_t connectionMode;  // TDebugConnectMode
    std::uint8_t dummy2[3];
    std::uint8_t resetMode;  // TDebugResetMode
    std::uint8_t dummy3[3];
    std::int32_t isOldFirmware;
    TFrequencies freq;
    std::int32_t frequency;  // kHz
    std::int32_t isBridge;
    std::int32_t shared;
    std::uint8_t board[100];
    std::int32_t DBG_Sleep;  // keep debugging in low-power modes; 0 = off
    std::int32_t speed;      // 0 = reliable, 1 = fast
};

// The part of a probe-list entry that every library version hands out: a record up to and
// including board. Older libraries list their probes at this stride.
constexpr std::size_t kListedProbeSize = 304;

extern "C" {
typedef void(QUILLMARK_CDECL* TInitProgressBar)();
typedef void(QUILLMARK_CDECL* TLogMessage)(std::int32_t level, const wchar_t* text);
typedef void(QUILLMARK_CDECL* TLoadBar)(std::int32_t x, std::int32_t n);
}

// Functions of ours that the library calls while it works.
struct TDisplayCallBacks {
    TInitProgressBar initProgressBar;
    TLogMessage logMessage;
    TLoadBar loadBar;
};

struct TDeviceSector {
    std::uint32_t sectorNum;
    std::uint32_t sectorSize;
};

// Handed out by setExternalLoaderPath; we only test that there is one.
struct TExternalLoader {
    char filePath[200];
    char deviceName[100];
    std::int32_t deviceType;
    std::uint32_t deviceStartAddress;
    std::uint32_t deviceSize;
    std::uint32_t pageSize;
    std::uint32_t sectorsTypeNbr;
    TDeviceSector* sectors;
};

using PDebugConnectParameters = TDebugConnectParameters*;
using PPDebugConnectParameters = PDebugConnectParameters*;
using PExternalLoader = TExternalLoader*;
using PPExternalLoader = PExternalLoader*;
using PPByte = std::uint8_t**;

extern "C" {
typedef void(QUILLMARK_CDECL* TProcSetDisplayCallbacks)(TDisplayCallBacks c);
typedef std::int32_t(QUILLMARK_CDECL* TProcGetStLinkList)(PPDebugConnectParameters stLinkList, std::int32_t shared);
typedef void(QUILLMARK_CDECL* TProcSetLoadersPath)(const char* path);
typedef std::int32_t(QUILLMARK_CDECL* TProcConnectStLink)(TDebugConnectParameters debugParameters);
typedef void(QUILLMARK_CDECL* TProcDisconnect)();
typedef std::int32_t(QUILLMARK_CDECL* TProcReadMemory)(std::uint32_t address, PPByte data, std::uint32_t size);
typedef std::int32_t(QUILLMARK_CDECL* TProcWriteMemory)(std::uint32_t address, std::uint8_t* data, std::uint32_t size);
typedef void(QUILLMARK_CDECL* TProcDeleteInterfaceList)();
typedef void(QUILLMARK_CDECL* TProcSetExternalLoaderPath)(const char* path, PPExternalLoader externalLoaderInfo);
typedef void(QUILLMARK_CDECL* TProcDeleteLoaders)();
typedef void(QUILLMARK_CDECL* TProcRemoveExternalLoader)(const char* path);
typedef std::int32_t*(QUILLMARK_CDECL* TProcGetCancelPointer)();
typedef std::int32_t(QUILLMARK_CDECL* TProcSaveMemoryToFile)(std::uint32_t address, std::uint32_t size,
                                                             const wchar_t* sFileName);
typedef std::int32_t(QUILLMARK_CDECL* TProcDownloadFile)(const wchar_t* filePath, std::uint32_t address,
                                                         std::uint32_t skipErase, std::uint32_t verify,
                                                         const wchar_t* binPath);
typedef std::int32_t(QUILLMARK_CDECL* TProcSectorErase)(std::uint32_t* Sectors, std::uint32_t sectorNbr);
typedef std::int32_t(QUILLMARK_CDECL* TProcReset)(TDebugResetMode rstMode);
}

// The binary layout, checked at compile time. No record holds a wchar_t: the layouts are
// the same whether wchar_t has 16 bits (Windows) or 32, and on 64-bit Windows and Linux
// alike only the pointers grow (TDisplayCallBacks 24 bytes, TExternalLoader 328).
constexpr std::size_t kPointerSize = sizeof(void*);

// The library's wide texts (logMessage, saveMemoryToFile, downloadFile) are UTF-16 on
// Windows, where they are wchar_t texts.
#ifdef _WIN32
static_assert(sizeof(wchar_t) == 2);
#endif

static_assert(sizeof(TDebugPort) == 4 && sizeof(TDebugConnectMode) == 4 && sizeof(TDebugResetMode) == 4);

static_assert(offsetof(TFrequencies, jtagFreq) == 0);
static_assert(offsetof(TFrequencies, jtagFreqNumber) == 48);
static_assert(offsetof(TFrequencies, swdFreq) == 52);
static_assert(offsetof(TFrequencies, swdFreqNumber) == 100);
static_assert(sizeof(TFrequencies) == 104);

static_assert(offsetof(TDebugConnectParameters, dbgPort) == 0);
static_assert(offsetof(TDebugConnectParameters, dummy1) == 1);
static_assert(offsetof(TDebugConnectParameters, index) == 4);
static_assert(offsetof(TDebugConnectParameters, serialNumber) == 8);
static_assert(offsetof(TDebugConnectParameters, firmwareVersion) == 41);
static_assert(offsetof(TDebugConnectParameters, targetVoltage) == 61);
static_assert(offsetof(TDebugConnectParameters, accessPortNumber) == 68);
static_assert(offsetof(TDebugConnectParameters, accessPort) == 72);
static_assert(offsetof(TDebugConnectParameters, connectionMode) == 76);
static_assert(offsetof(TDebugConnectParameters, dummy2) == 77);
static_assert(offsetof(TDebugConnectParameters, resetMode) == 80);
static_assert(offsetof(TDebugConnectParameters, dummy3) == 81);
static_assert(offsetof(TDebugConnectParameters, isOldFirmware) == 84);
static_assert(offsetof(TDebugConnectParameters, freq) == 88);
static_assert(offsetof(TDebugConnectParameters, frequency) == 192);
static_assert(offsetof(TDebugConnectParameters, isBridge) == 196);
static_assert(offsetof(TDebugConnectParameters, shared) == 200);
static_assert(offsetof(TDebugConnectParameters, board) == 204);
static_assert(offsetof(TDebugConnectParameters, DBG_Sleep) == kListedProbeSize);
static_assert(offsetof(TDebugConnectParameters, speed) == 308);
static_assert(sizeof(TDebugConnectParameters) == 312);

static_assert(offsetof(TDisplayCallBacks, initProgressBar) == 0);
static_assert(offsetof(TDisplayCallBacks, logMessage) == kPointerSize);
static_assert(offsetof(TDisplayCallBacks, loadBar) == 2 * kPointerSize);
static_assert(sizeof(TDisplayCallBacks) == 3 * kPointerSize);  // 12 bytes with 4-byte pointers

static_assert(offsetof(TDeviceSector, sectorNum) == 0);
static_assert(offsetof(TDeviceSector, sectorSize) == 4);
static_assert(sizeof(TDeviceSector) == 8);

static_assert(offsetof(TExternalLoader, filePath) == 0);
static_assert(offsetof(TExternalLoader, deviceName) == 200);
static_assert(offsetof(TExternalLoader, deviceType) == 300);
static_assert(offsetof(TExternalLoader, deviceStartAddress) == 304);
static_assert(offsetof(TExternalLoader, deviceSize) == 308);
static_assert(offsetof(TExternalLoader, pageSize) == 312);
static_assert(offsetof(TExternalLoader, sectorsTypeNbr) == 316);
static_assert(offsetof(TExternalLoader, sectors) == 320);
static_assert(sizeof(TExternalLoader) == (kPointerSize == 4 ? 324 : 328));  // padded to pointer alignment

}  // namespace quillmark
