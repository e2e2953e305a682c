#pragma once
// The programmer library's public interface as the vendor's C header shapes it: plain C
// records with int-sized enumerations, wchar_t texts and the C calling convention. Written
// apart from the project's own declarations so that the double checks the binding against
// the vendor's layout instead of agreeing with it by construction.

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define VENDOR_CDECL __cdecl
#else
#define VENDOR_CDECL
#endif

// Which entry points a double exports is chosen at link time (see CMakeLists.txt): on
// Windows a module-definition file, which dllexport would override, so none is marked here.
#if defined(_WIN32)
#define VENDOR_EXPORT extern "C"
#else
#define VENDOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

typedef enum debugPort { JTAG = 0, SWD = 1 } debugPort;

typedef enum debugConnectMode {
    NORMAL_MODE = 0,
    HOTPLUG_MODE = 1,
    UNDER_RESET_MODE = 2,
    POWER_DOWN_MODE = 3,
    PRE_RESET_MODE = 4,
} debugConnectMode;

typedef enum debugResetMode { SOFTWARE_RESET = 0, HARDWARE_RESET = 1, CORE_RESET = 2 } debugResetMode;

typedef struct frequencies {
    unsigned int jtagFreq[12];
    unsigned int jtagFreqNumber;
    unsigned int swdFreq[12];
    unsigned int swdFreqNumber;
} frequencies;

typedef struct debugConnectParameters {
    debugPort dbgPort;
    int index;
    char serialNumber[33];
    char firmwareVersion[20];
    char targetVoltage[5];
    int accessPortNumber;
    int accessPort;
    debugConnectMode connectionMode;
    debugResetMode resetMode;
    int isOldFirmware;
    frequencies freq;
    int frequency;
    int isBridge;
    int shared;
    char board[100];
    int DBG_Sleep;  // keep debugging in low-power modes: 0 off
    int speed;      // 0 reliable, 1 fast
} debugConnectParameters;

typedef struct displayCallBacks {
    void(VENDOR_CDECL* initProgressBar)();
    void(VENDOR_CDECL* logMessage)(int msgType, const wchar_t* str);
    void(VENDOR_CDECL* loadBar)(int x, int n);
} displayCallBacks;

typedef struct deviceSector {
    unsigned int sectorNum;
    unsigned int sectorSize;
} deviceSector;

typedef struct externalLoader {
    char filePath[200];
    char deviceName[100];
    int deviceType;
    unsigned int deviceStartAddress;
    unsigned int deviceSize;
    unsigned int pageSize;
    unsigned int sectorsTypeNbr;
    deviceSector* sectors;
} externalLoader;

}  // extern "C"

static_assert(sizeof(debugConnectParameters) == 312, "the record of current libraries");
static_assert(sizeof(frequencies) == 104);
