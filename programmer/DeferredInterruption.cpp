// The phases of an upload as interruptions see them, shared by both platforms' handlers.
#include <atomic>
#include <utility>

#include "DeferredInterruption.h"

namespace quillmark {
namespace {

enum Phase : int { Preparing, Cancelling, Writing, WriteInterrupted, Stopping };

// What the handler touches: lock-free atomics, and notices set before it is installed.
std::atomic<int> phase = Preparing;
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
const InterruptionNotices* notices = nullptr;

}  // namespace

namespace interruption {

Response Respond() {
    int now = phase.load();
    for (;;) {
        const int next = now == Preparing ? Cancelling : now == Writing ? WriteInterrupted : Stopping;
        if (phase.compare_exchange_weak(now, next)) {
            switch (now) {
                case Preparing: return {&notices->Cancel, false};
                case Writing: return {&notices->Deferred, false};
                case Cancelling: return {&notices->StopBeforeWrite, true};
                default: return {&notices->StopDuringWrite, true};
            }
        }
    }
}

}  // namespace interruption

DeferredInterruption::DeferredInterruption(InterruptionNotices notices) : notices_(std::move(notices)) {
    phase = Preparing;
    quillmark::notices = &notices_;
    interruption::InstallHandler();
}

DeferredInterruption::~DeferredInterruption() { interruption::RemoveHandler(); }

bool DeferredInterruption::WriteStarts() {
    int expected = Preparing;
    return phase.compare_exchange_strong(expected, Writing);
}

bool DeferredInterruption::CancelRequested() const { return phase == Cancelling; }

bool DeferredInterruption::Requested() const { return phase != Preparing && phase != Writing; }

}  // namespace quillmark
