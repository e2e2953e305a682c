#pragma once
// The one way the patch and the uploads run against their host, whichever front end hosts
// them.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "Error.h"
#include "ProcedureHost.h"

namespace quillmark {

// Runs `body` against the host: busy from its start to its end, on failure as well; after
// success the information box with `doneText()` ("DONE" when unset). A failure's lines
// (ProcedureHost::LogFailure) come after the busy state has ended, and the failure then
// leaves as a quillmark::Error with its message and kind; anything else (out of memory)
// leaves as one too, with its text.
inline void RunProcedure(ProcedureHost& host, const std::function<void()>& body,
                         const std::function<std::string()>& doneText = {}) {
    host.SetBusy(true);
    try {
        body();
    } catch (const Error& error) {
        host.SetBusy(false);
        host.LogFailure(error.what());
        throw;
    } catch (const std::exception& error) {
        host.SetBusy(false);
        host.LogFailure(error.what());
        throw Error(error.what());
    } catch (...) {
        host.SetBusy(false);
        throw;
    }
    host.SetBusy(false);
    host.ShowInformation(doneText ? doneText() : "DONE");
}

// Runs `procedure` with the host, the way a front end runs one that a request to stop may
// cancel (an interruption, the window's close): a failure once the host has been asked to
// stop before the write (ProcedureHost::CancelRequested) is the cancellation, and comes
// back as its message instead of leaving; any other failure leaves as ever. Nothing comes
// back when the procedure ran to its end.
inline std::optional<std::string> RunCancellable(ProcedureHost& host,
                                                 const std::function<void(ProcedureHost&)>& procedure) {
    try {
        procedure(host);
    } catch (const Error& error) {
        if (!host.CancelRequested()) throw;
        return error.what();
    }
    return std::nullopt;
}

}  // namespace quillmark
