// Windows part of the path rules: %APPDATA% and a probe file that goes with its handle.
#include <windows.h>

#include "FormPaths.h"
#include "Unicode.h"

namespace quillmark {

const char kPathDelimiter = '\\';

std::string UserConfigurationFolder() {
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    std::wstring appData(length, L'\0');
    if (length == 0 || GetEnvironmentVariableW(L"APPDATA", appData.data(), length) != length - 1) return {};
    appData.resize(length - 1);
    // Only an absolute folder ("C:\...", "\\server\..."): a relative one would count from
    // wherever the program was started.
    const bool absolute = (appData.size() >= 3 && appData[1] == L':' && (appData[2] == L'\\' || appData[2] == L'/')) ||
                          appData.starts_with(L"\\\\");
    if (!absolute) return {};
    return WithTrailingDelimiter(Utf8FromWide(appData)) + "Quillmark";
}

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
