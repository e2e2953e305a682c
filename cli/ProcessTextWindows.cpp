// Windows: the UTF-16 command line, and the console's output code page.
#include "ProcessText.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "WindowsText.h"

namespace quillmark::cli {

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(windows::Utf8FromWide(arguments[i]));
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

}  // namespace quillmark::cli
