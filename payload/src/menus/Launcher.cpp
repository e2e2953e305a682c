#include "Launcher.h"

#include "DeviceMemory.h"
#include "FileRecords.h"
#include "Launch.h"
#include "MenuConfig.h"
#include "MenuScreen.h"
#include "StockFirmware.h"

namespace {

constexpr uint32_t kMaxEntries = 100;
constexpr uint32_t kFirmwareNameSize = 20;
constexpr uint32_t kFirmwareNameWord = 0x1C;  // reserved vector table slot that may point to a name

// What an entry starts: a file (area and record) or a firmware image.
struct LaunchTarget {
    uint32_t AreaAddr;
    uint32_t RecordAddr;
    uint32_t FirmwareAddr;
};

ListMenu LauncherList;
ListItem LauncherItems[kMaxEntries];
LaunchTarget LaunchTargets[kMaxEntries];
char FirmwareNames[kMenuConfigRows][kFirmwareNameSize];

FileKind KindOfRecord(uint32_t recordAddress, const uint8_t* record) {
    const char* name = reinterpret_cast<const char*>(recordAddress + file_record::NameOffset(record));
    uint32_t length = 0;
    while (name[length] != '\0') ++length;  // the walk found its NUL inside flash when listing it
    return FileKindFromName(name, length);
}

void LaunchAction(const ListActionArgs* args) {
    const auto& target = *static_cast<const LaunchTarget*>(args->Item->Data);
    if (target.RecordAddr != 0) {
        const uint8_t* record = DeviceMemory{}.At(target.RecordAddr);
        const uint8_t* contents = DeviceMemory{}.At(target.AreaAddr + file_record::DataOffset(record));
        const FileKind kind = KindOfRecord(target.RecordAddr, record);
        if (kind != FileKind::None) {
            stock::Service();
            // Either returns only when the file's header is refused.
            (kind == FileKind::Elf ? LaunchElf : LaunchGwx)(contents);
        }
    }
    if (target.FirmwareAddr != 0) {
        stock::Service();
        LaunchFirmware(target.FirmwareAddr);
    }
}

// Writes the entry's target whole, so the records need no clearing when the list is rebuilt.
void AddEntry(const char* name, const LaunchTarget& target) {
    LaunchTarget& stored = LaunchTargets[LauncherList.Count];
    stored = target;
    ListAdd(LauncherList, name, LaunchAction, &stored);
}

// A firmware image starts from its vector table: a stack pointer into RAM and a
// reset handler in internal flash, read by words, so the table is word-aligned. The
// words read here, up to the name word, must lie in flash too: a table at the very end
// of a bank would run into unmapped memory.
bool IsStartableFirmware(uint32_t vectorTable) {
    return vectorTable % 4 == 0 && IsInternalFlash(vectorTable) &&
           IsInternalFlash(vectorTable + kFirmwareNameWord + 3) && IsRamWindow(ReadDeviceWord(vectorTable) - 1) &&
           IsInternalFlash(ReadDeviceWord(vectorTable + 4));
}

const char* FirmwareName(int row, uint32_t vectorTable) {
    const uint32_t nameAddr = MenuConfig.Firmwares[row].NameAddr;
    if (nameAddr != 0) return reinterpret_cast<const char*>(nameAddr);
    const uint32_t imageName = ReadDeviceWord(vectorTable + kFirmwareNameWord);
    if (IsInternalFlash(imageName)) return reinterpret_cast<const char*>(imageName);
    Format(FirmwareNames[row], kFirmwareNameSize, "FW @ %08X", vectorTable);
    return FirmwareNames[row];
}

void AddFirmwareRows() {
    for (int row = 0; row < kMenuConfigRows; ++row) {
        const uint32_t vectorTable = MenuConfig.Firmwares[row].Addr;
        if (!IsStartableFirmware(vectorTable)) continue;
        AddEntry(FirmwareName(row, vectorTable), {0, 0, vectorTable});
    }
}

void AddFiles() {
    const uint64_t flashSize = ExternalFlashSize();
    for (int row = 0; row < kMenuConfigRows; ++row) {
        const uint32_t area = MenuConfig.FileSystems[row].Addr;
        WalkFileChain(DeviceMemory{}, area, flashSize, [area](uint32_t record, const char* name) {
            if (LauncherList.Count < kMaxEntries) AddEntry(name, {area, record, 0});
        });
    }
}

}  // namespace

void OpenLauncher(const ListActionArgs*) {
    InitMenuList(LauncherList, "LAUNCHER", LauncherItems);
    AddFirmwareRows();
    AddFiles();
    if (LauncherList.Count == 0) {
        ListAdd(LauncherList, "(EMPTY)", nullptr, nullptr);
        LauncherList.CursorChar = 0;
    }
    ListRun(LauncherList, true);
}
