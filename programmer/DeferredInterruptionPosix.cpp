// POSIX: SIGINT, SIGTERM and SIGHUP are caught while the object lives.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "ChildProcess.h"
#include "DeferredInterruption.h"

namespace quillmark::interruption {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

std::array<struct sigaction, kSignals.size()> previousActions{};

// Starts a new line, in case a progress bar was being drawn, and writes the text there.
void WriteNotice(const std::string& text) {
    const std::string_view newline = "\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, newline.data(), newline.size());
    written = ::write(STDERR_FILENO, text.data(), text.size());
    written = ::write(STDERR_FILENO, newline.data(), newline.size());
}

void OnInterruption(int) {
    const Response response = Respond();
    if (response.StopAtOnce) KillRunningChildGroup();
    WriteNotice(*response.Notice);
    if (response.StopAtOnce) std::_Exit(kExitInterrupted);
}

}  // namespace

void InstallHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previousActions[i]);
}

void RemoveHandler() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previousActions[i], nullptr);
}

}  // namespace quillmark::interruption
