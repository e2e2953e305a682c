#include "UploadPhase.h"

namespace quillmark {

UploadPhase::Stop UploadPhase::RequestStop() {
    int now = phase_.load();
    for (;;) {
        const int next = now == Preparing ? Cancelling : now == Writing ? WriteAwaited : Stopping;
        if (phase_.compare_exchange_weak(now, next)) break;
    }
    switch (now) {
        case Preparing:
            return Stop::Cancel;
        case Writing:
            return Stop::AwaitWrite;
        case Cancelling:
            return Stop::AgainBeforeWrite;
        default:
            return Stop::AgainDuringWrite;
    }
}

bool UploadPhase::WriteStarts() {
    int expected = Preparing;
    return phase_.compare_exchange_strong(expected, Writing);
}

bool UploadPhase::StopRequested() const {
    const int now = phase_;
    return now != Preparing && now != Writing;
}

}  // namespace quillmark
