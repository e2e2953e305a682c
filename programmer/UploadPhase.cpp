#include "UploadPhase.h"

namespace quillmark {

UploadPhase::Stop UploadPhase::RequestStop() {
    int now = FPhase.load();
    for (;;) {
        // A request that comes while a cancel is pending leaves it pending: the upload still
        // stops before its write.
        const int next = now == Preparing || now == Cancelling ? Cancelling : now == Writing ? WriteAwaited : Stopping;
        if (FPhase.compare_exchange_weak(now, next)) break;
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
    return FPhase.compare_exchange_strong(expected, Writing);
}

bool UploadPhase::StopRequested() const {
    const int now = FPhase;
    return now != Preparing && now != Writing;
}

}  // namespace quillmark
