// POSIX: SIGINT, SIGTERM and SIGHUP are caught while the object lives.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "DeferredInterruption.h"

namespace quillmark {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: plain data, set before the handler is installed.
volatile sig_atomic_t interruptions = 0;
const std::string* noticeText = nullptr;
const std::string* finalNoticeText = nullptr;
std::array<struct sigaction, kSignals.size()> previousActions{};

// Starts a new line, in case a progress bar was being drawn, and writes the text there.
void WriteNotice(const std::string& text) {
    const std::string_view newline = "\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, newline.data(), newline.size());
    written = ::write(STDERR_FILENO, text.data(), text.size());
    written = ::write(STDERR_FILENO, newline.data(), newline.size());
}

void OnInterruption(int) {
    if (interruptions > 0) {
        WriteNotice(*finalNoticeText);
        std::_Exit(kExitInterrupted);
    }
    interruptions = 1;
    WriteNotice(*noticeText);
}

}  // namespace

DeferredInterruption::DeferredInterruption(std::string notice, std::string finalNotice)
    : notice_(std::move(notice)), finalNotice_(std::move(finalNotice)) {
    interruptions = 0;
    noticeText = &notice_;
    finalNoticeText = &finalNotice_;
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previousActions[i]);
}

DeferredInterruption::~DeferredInterruption() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previousActions[i], nullptr);
}

bool DeferredInterruption::Requested() const { return interruptions > 0; }

}  // namespace quillmark
