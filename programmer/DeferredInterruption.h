#pragma once
// Keeps an interruption from cutting a device write short, and lets one that comes before
// the write cancel the upload: one implementation file per platform
// (DeferredInterruptionPosix.cpp, DeferredInterruptionWindows.cpp) over the upload's phase
// (UploadPhase.h) kept in DeferredInterruption.cpp.
#include <string>

namespace quillmark {

// The exit status of a run that an interruption ended, as a shell gives for SIGINT.
constexpr int kExitInterrupted = 130;

// What an interruption writes, on a line of its own to standard error.
struct InterruptionNotices {
    std::string Cancel;           // the first, before the write: the upload is cancelled
    std::string Deferred;         // the first, during the write: it finishes first
    std::string StopBeforeWrite;  // the second, before the write: the process ends
    std::string StopDuringWrite;  // the second, during the write: the process ends
};

// While the object lives, an interruption does not end the process: Ctrl-C, SIGTERM and a
// closed terminal (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break and the console's
// close). The first one, before WriteStarts() said true, asks the upload to stop before its
// write (CancelRequested()); after that it is remembered (Requested()) and the caller
// finishes the write, cleans up and ends with kExitInterrupted. A second one ends the group
// of the child process that runs (KillRunningChildGroup) and then the process at once, with
// kExitInterrupted. The object gives back the handling it replaced; one lives at a time.
class DeferredInterruption {
public:
    explicit DeferredInterruption(InterruptionNotices notices);
    DeferredInterruption(const DeferredInterruption&) = delete;
    DeferredInterruption& operator=(const DeferredInterruption&) = delete;
    ~DeferredInterruption();

    // Called just before the device write starts: false when an interruption came before,
    // and then nothing may be written. From a true answer on, interruptions are deferred.
    bool WriteStarts();
    // True once an interruption came before the write.
    bool CancelRequested() const;
    // True once an interruption came while the object lived.
    bool Requested() const;

private:
    InterruptionNotices FNotices;
};

namespace interruption {

// What the platform's handler does for one interruption: write `Notice`, and end the
// process at once when `StopAtOnce`.
struct Response {
    const std::string* Notice;
    bool StopAtOnce;
};

// Moves the phase on for an interruption that came; safe in a signal handler.
Response Respond();

// The platform's part: puts the handler in place, and gives back the handling it replaced.
void InstallHandler();
void RemoveHandler();

}  // namespace interruption
}  // namespace quillmark
