#pragma once
// Keeps an interruption from cutting a device write short: one implementation file per
// platform (DeferredInterruptionPosix.cpp, DeferredInterruptionWindows.cpp).
#include <string>

namespace quillmark {

// The exit status of a run that an interruption ended, as a shell gives for SIGINT.
constexpr int kExitInterrupted = 130;

// While the object lives, an interruption does not end the process: Ctrl-C, SIGTERM and a
// closed terminal (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break and the console's
// close). The first one writes `notice` on a line of its own to standard error and is
// remembered (Requested()); the caller finishes what it does, cleans up and ends with
// kExitInterrupted. A second one writes `finalNotice` the same way and ends the process at
// once with kExitInterrupted. The object gives back the handling it replaced; one lives at
// a time.
class DeferredInterruption {
public:
    DeferredInterruption(std::string notice, std::string finalNotice);
    DeferredInterruption(const DeferredInterruption&) = delete;
    DeferredInterruption& operator=(const DeferredInterruption&) = delete;
    ~DeferredInterruption();

    // True once an interruption came while the object lived.
    bool Requested() const;

private:
    std::string notice_;
    std::string finalNotice_;
};

}  // namespace quillmark
