// Windows: a console control handler catches Ctrl-C, Ctrl-Break and the console's close.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "DeferredInterruption.h"

namespace quillmark {
namespace {

// The handler runs in a thread of its own; what it touches is set before it is installed.
std::atomic<int> interruptions = 0;
std::atomic<bool> guarding = false;
const std::string* noticeText = nullptr;
const std::string* finalNoticeText = nullptr;

// Starts a new line, in case a progress bar was being drawn, and writes the text there.
void WriteNotice(const std::string& text) {
    const std::string line = "\n" + text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (interruptions.fetch_add(1) > 0) {
        WriteNotice(*finalNoticeText);
        std::_Exit(kExitInterrupted);
    }
    WriteNotice(*noticeText);
    // After a close the system ends the process once the handler returns (or some seconds
    // later): the handler waits as long as the write may go on.
    if (event == CTRL_CLOSE_EVENT)
        while (guarding) Sleep(50);
    return TRUE;
}

}  // namespace

DeferredInterruption::DeferredInterruption(std::string notice, std::string finalNotice)
    : notice_(std::move(notice)), finalNotice_(std::move(finalNotice)) {
    interruptions = 0;
    noticeText = &notice_;
    finalNoticeText = &finalNotice_;
    guarding = true;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

DeferredInterruption::~DeferredInterruption() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    guarding = false;
}

bool DeferredInterruption::Requested() const { return interruptions > 0; }

}  // namespace quillmark
