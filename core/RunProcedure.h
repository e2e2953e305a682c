#pragma once
// The one way the patch and the uploads run against their host, whichever front end hosts
// them.
#include <exception>
#include <functional>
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

}  // namespace quillmark
