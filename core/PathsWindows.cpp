// Windows part of the paths: %APPDATA% and %LOCALAPPDATA%, the program from its module.
#include <windows.h>

#include "Paths.h"
#include "Unicode.h"

namespace quillmark {
namespace {

// The variable's value as an absolute folder with "Quillmark" under it; empty when it is
// not set or names no absolute folder.
std::string ProgramFolderUnder(const wchar_t* variable) {
    const DWORD length = GetEnvironmentVariableW(variable, nullptr, 0);
    std::wstring folder(length, L'\0');
    if (length == 0 || GetEnvironmentVariableW(variable, folder.data(), length) != length - 1) return {};
    folder.resize(length - 1);
    if (!IsAbsoluteFolder(folder)) return {};
    return WithTrailingDelimiter(Utf8FromWide(folder)) + "Quillmark";
}

}  // namespace

bool IsAbsoluteFolder(std::wstring_view folder) {
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        return (folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z');
    return folder.starts_with(L"\\\\") || folder.starts_with(L"//");
}

std::string UserConfigurationFolder() { return ProgramFolderUnder(L"APPDATA"); }

std::string UserDataFolder() { return ProgramFolderUnder(L"LOCALAPPDATA"); }

std::string RunningProgramPath() {
    // Long paths need more than MAX_PATH: grow until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return Utf8FromWide(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

}  // namespace quillmark
