// The programmer's platform layer on Windows.
#include "ProgrammerPlatform.h"

#include <windows.h>

#include "Platform.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark::platform {

using windows::SystemMessage;

namespace {

// The system's text for a file that cannot be loaded, with the file's name where the text
// holds "%1" (as for a file that is no library of this program's kind).
std::string LoaderReason(DWORD error, const std::string& path) {
    std::string reason = SystemMessage(error);
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + path.size()))
        reason.replace(at, 2, path);
    return reason;
}

// A loaded library, and its folder's entry in the search for DLLs loaded by name alone.
struct LoadedLibrary {
    HMODULE module;
    DLL_DIRECTORY_COOKIE folder;
};

}  // namespace

// The libraries that the library needs come from its own folder and the system folder
// alone: never from the program's folder, the current directory or PATH, where anyone may
// have left a DLL of such a name. The system wants the full path for that. While it is
// loaded, the DLLs that the library itself loads by name alone are looked for in its folder
// too, which the current directory no longer stands in for.
LibraryHandle OpenSharedLibrary(const std::string& path, std::string& reason) {
    const std::wstring fullPath = WideFromUtf8(AbsolutePath(path));
    const HMODULE module =
        LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        reason = LoaderReason(GetLastError(), path);
        return nullptr;
    }
    const std::wstring folder = fullPath.substr(0, fullPath.find_last_of(L'\\'));
    return new LoadedLibrary{module, AddDllDirectory(folder.c_str())};
}

// Libraries loaded by name alone come from the system folder and the folders added for the
// vendor's library; the program carries everything else of its own.
void RestrictLibrarySearch() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS); }

void* FindSymbol(LibraryHandle library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<LoadedLibrary*>(library)->module, name));
}

void CloseSharedLibrary(LibraryHandle library) {
    const auto* loaded = static_cast<LoadedLibrary*>(library);
    FreeLibrary(loaded->module);
    if (loaded->folder != nullptr) RemoveDllDirectory(loaded->folder);
    delete loaded;
}

const char kProbeAccessAdvice[] =
    "Windows needs the ST-LINK driver for the probe (STM32CubeProgrammer installs it; the Device Manager then lists "
    "an ST-LINK under Universal Serial Bus devices)";
const char kInstallOpenOcdAdvice[] = "install OpenOCD for Windows and put the folder of openocd.exe on PATH";

}  // namespace quillmark::platform
