// Windows part of the path rules: the settings file's places and a probe file that goes
// with its handle.
#include <windows.h>

#include "FormPaths.h"
#include "Paths.h"
#include "Unicode.h"

namespace quillmark {

std::string NoSettingsKeptText() {
    return "The settings are not kept in this run: APPDATA names no folder for them. Set APPDATA to keep them.";
}

bool InstalledBySystem(const std::string&) { return false; }

bool FolderTakesNewFiles(const std::string& folder) {
    const std::wstring probe = WideFromUtf8(WithTrailingDelimiter(folder)) + L".quillmark-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
                               L".tmp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace quillmark
