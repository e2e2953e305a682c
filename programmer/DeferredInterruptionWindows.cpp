// Windows: a console control handler catches Ctrl-C, Ctrl-Break and the console's close.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "ChildProcess.h"
#include "DeferredInterruption.h"

namespace quillmark::interruption {
namespace {

// The handler runs in a thread of its own; it waits on a close while this is set.
std::atomic<bool> guarding = false;

// Starts a new line, in case a progress bar was being drawn, and writes the text there.
void WriteNotice(const std::string& text) {
    const std::string line = "\n" + text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    const Response response = Respond();
    if (response.StopAtOnce) KillRunningChildGroup();
    WriteNotice(*response.Notice);
    if (response.StopAtOnce) std::_Exit(kExitInterrupted);
    // After a close the system ends the process once the handler returns (or some seconds
    // later): the handler waits as long as the upload may go on.
    if (event == CTRL_CLOSE_EVENT)
        while (guarding) Sleep(50);
    return TRUE;
}

}  // namespace

void InstallHandler() {
    guarding = true;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

void RemoveHandler() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    guarding = false;
}

}  // namespace quillmark::interruption
