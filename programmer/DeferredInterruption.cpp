// What an interruption does, for both platforms' handlers.
#include <utility>

#include "DeferredInterruption.h"
#include "UploadPhase.h"

namespace quillmark {
namespace {

// What the handler touches: a lock-free phase, and notices set before it is installed.
UploadPhase phase;
const InterruptionNotices* notices = nullptr;

}  // namespace

namespace interruption {

Response Respond() {
    switch (phase.RequestStop()) {
        case UploadPhase::Stop::Cancel:
            return {&notices->Cancel, false};
        case UploadPhase::Stop::AwaitWrite:
            return {&notices->Deferred, false};
        case UploadPhase::Stop::AgainBeforeWrite:
            return {&notices->StopBeforeWrite, true};
        case UploadPhase::Stop::AgainDuringWrite:
            break;
    }
    return {&notices->StopDuringWrite, true};
}

}  // namespace interruption

DeferredInterruption::DeferredInterruption(InterruptionNotices notices) : FNotices(std::move(notices)) {
    phase.Restart();
    quillmark::notices = &FNotices;
    interruption::InstallHandler();
}

DeferredInterruption::~DeferredInterruption() { interruption::RemoveHandler(); }

bool DeferredInterruption::WriteStarts() { return phase.WriteStarts(); }

bool DeferredInterruption::CancelRequested() const { return phase.CancelRequested(); }

bool DeferredInterruption::Requested() const { return phase.StopRequested(); }

}  // namespace quillmark
