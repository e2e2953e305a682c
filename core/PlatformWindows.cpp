// The platform layer on Windows.
#include "Platform.h"

#include "Paths.h"
#include "Unicode.h"
#include "WindowsText.h"

#include <algorithm>

#include <windows.h>

#include <io.h>
#include <stdio.h>

namespace quillmark::platform {

using windows::SystemMessage;

std::string GetWorkingDirectory() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return {};
    std::wstring buffer(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, buffer.data());
    buffer.resize(written);
    return Utf8FromWide(buffer);
}

bool ChangeWorkingDirectory(const std::string& directory) {
    return SetCurrentDirectoryW(WideFromUtf8(directory).c_str()) != 0;
}

bool OpenedFileSize(const std::string& path, std::uint64_t& size, std::string& reason) {
    const HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER length{};
    const bool sized = file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &length) != 0;
    const DWORD error = sized ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!sized) {
        reason = SystemMessage(error);
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool IsExistingFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string AbsolutePath(const std::string& path) {
    // The system takes no empty path; as elsewhere it means the current directory.
    if (path.empty()) return GetWorkingDirectory();
    const std::wstring wide = WideFromUtf8(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return path;
    full.resize(written);
    return Utf8FromWide(full);
}

std::string PathForAnsiProgram(const std::string& path) {
    const bool ascii =
        std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return path;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0) return path;
    std::wstring shortPath(length, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortPath.data(), length);
    if (written == 0 || written >= length) return path;
    shortPath.resize(written);
    return Utf8FromWide(shortPath);
}

std::string FindProgramOnPath(const std::string& name) {
    // PATH is walked here, not by SearchPathW, which looks in the program's folder and the
    // current directory first; only absolute entries count.
    const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (length == 0) return {};
    std::wstring path(length, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), length));
    const std::wstring file = WideFromUtf8(name) + L".exe";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(L';', start);
        std::wstring folder = path.substr(start, end - start);
        // An entry may be quoted, as where it holds a ";".
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (IsAbsoluteFolder(folder)) {
            if (!folder.ends_with(L'\\') && !folder.ends_with(L'/')) folder += L'\\';
            const std::string candidate = Utf8FromWide(folder + file);
            if (IsExistingFile(candidate)) return candidate;
        }
        if (end == std::wstring::npos) return {};
        start = end + 1;
    }
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// PowerShell (5.1 and later), which has no head. .NET's file methods resolve a relative
// name against the process's folder, not PowerShell's current location, so both names are
// made whole first.
std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to) {
    return "$b = [IO.File]::ReadAllBytes((Resolve-Path " + std::string(from) +
           ").ProviderPath); [IO.File]::WriteAllBytes((Join-Path (Get-Location).ProviderPath " + std::string(to) +
           "), $b[0.." + std::to_string(count - 1) + "])";
}

void DebugOutput(std::wstring_view line) {
    if (!DebugSwitchOn()) return;
    OutputDebugStringW(std::wstring(line).c_str());
}

}  // namespace quillmark::platform
