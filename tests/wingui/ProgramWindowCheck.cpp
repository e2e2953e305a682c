// Starts a quillmark.exe as a process of its own, as a double-click does, and checks what
// its user meets first: the window opens under the application's title, "?" shows the
// About box with the expected version, and closing the window ends the program cleanly.
//   ProgramWindowCheck PROGRAM VERSION
// Prints each finding; the exit status is 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "BoxTexts.h"
#include "Unicode.h"

namespace {

constexpr DWORD kPatienceMs = 60000;
// The text control of a message box.
constexpr int kMessageBoxTextId = 0xFFFF;

struct WindowQuery {
    DWORD process;
    std::function<bool(HWND)> matches;
    HWND found = nullptr;
};

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK CheckTopLevel(HWND window, LPARAM parameter) {
    auto& query = *reinterpret_cast<WindowQuery*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != query.process || !IsWindowVisible(window) || !query.matches(window)) return TRUE;
    query.found = window;
    return FALSE;
}

// The process's visible top-level window that matches, waited for while the process runs.
HWND AwaitWindow(const PROCESS_INFORMATION& started, std::function<bool(HWND)> matches) {
    WindowQuery query{started.dwProcessId, std::move(matches)};
    for (DWORD waited = 0; waited < kPatienceMs; waited += 50) {
        EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&query));
        if (query.found != nullptr) return query.found;
        if (WaitForSingleObject(started.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

bool Report(bool holds, const std::string& finding) {
    std::printf("%s: %s\n", holds ? "ok" : "FAILED", finding.c_str());
    std::fflush(stdout);
    return holds;
}

bool CheckProgram(const std::wstring& program, const std::wstring& version) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return Report(false, "the program starts (error " + std::to_string(GetLastError()) + ")");

    const std::wstring title = quillmark::WideFromUtf8(quillmark::kApplicationTitle);
    const HWND window = AwaitWindow(started, [&](HWND candidate) { return TextOf(candidate) == title; });
    bool holds = Report(window != nullptr,
                        "its window opens with the title \"" + std::string(quillmark::kApplicationTitle) + "\"");
    if (window != nullptr) {
        const HWND about = FindWindowExW(window, nullptr, L"Button", L"?");
        holds &= Report(about != nullptr, "the window has its \"?\" button");
        if (about != nullptr) {
            PostMessageW(about, BM_CLICK, 0, 0);
            const std::wstring caption = quillmark::WideFromUtf8(quillmark::kInformationCaption);
            const HWND box = AwaitWindow(started, [&](HWND candidate) {
                return ClassOf(candidate) == L"#32770" && TextOf(candidate) == caption;
            });
            const std::wstring text = box ? TextOf(GetDlgItem(box, kMessageBoxTextId)) : L"";
            holds &= Report(text.find(L"Version " + version) != std::wstring::npos,
                            "the About box says \"Version " + quillmark::Utf8FromWide(version) + "\": \"" +
                                quillmark::Utf8FromWide(text) + "\"");
            if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    const bool ended = WaitForSingleObject(started.hProcess, kPatienceMs) == WAIT_OBJECT_0;
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(started.hProcess, &status);
    holds &= Report(ended && status == 0,
                    "closing the window ends the program with status 0 (status " + std::to_string(status) + ")");
    if (!ended) TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return holds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: ProgramWindowCheck PROGRAM VERSION\n", stderr);
        return 2;
    }
    return CheckProgram(argv[1], argv[2]) ? 0 : 1;
}
