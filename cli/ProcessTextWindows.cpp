// Windows: the UTF-16 command line, and the console's output code page.
#include "ProcessText.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "Unicode.h"

namespace quillmark::cli {

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(Utf8FromWide(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

namespace {

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

void UseUtf8Console() {
    // The console keeps its code page after we end: give it back its own.
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
}

// The arguments came from the UTF-16 command line: the path is UTF-8 already.
PathText PathAsUtf8(const std::string& path) { return {path, true}; }

bool NamesStandardOutput(const std::string& path) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION outputFile{}, namedFile{};
    if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(output, &outputFile))
        return false;
    const HANDLE named =
        CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool same = GetFileInformationByHandle(named, &namedFile) &&
                      namedFile.dwVolumeSerialNumber == outputFile.dwVolumeSerialNumber &&
                      namedFile.nFileIndexHigh == outputFile.nFileIndexHigh &&
                      namedFile.nFileIndexLow == outputFile.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace quillmark::cli
