#pragma once
// Where an upload stands for a request to stop it (an interruption, the window's close):
// before its device write a request cancels it, during the write it waits for the write's
// end. Lock-free, so a signal handler may ask it too.
#include <atomic>

namespace quillmark {

class UploadPhase {
public:
    // What a request to stop does at the point it comes.
    enum class Stop { Cancel, AwaitWrite, AgainBeforeWrite, AgainDuringWrite };

    // A new upload, not yet writing, with no request.
    void Restart() { FPhase = Preparing; }
    // A request to stop came; says what it does. A second request is told as "Again".
    Stop RequestStop();
    // Called just before the device write starts: false when a request came before, and
    // then nothing may be written.
    bool WriteStarts();
    // True once a request came before the write.
    bool CancelRequested() const { return FPhase == Cancelling; }
    // True once any request came.
    bool StopRequested() const;

private:
    enum : int { Preparing, Cancelling, Writing, WriteAwaited, Stopping };
    std::atomic<int> FPhase = Preparing;
    static_assert(std::atomic<int>::is_always_lock_free, "asked in a signal handler");
};

}  // namespace quillmark
