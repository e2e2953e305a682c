#pragma once
// What the patch and upload procedures need from whoever runs them: the window or the
// command-line tool.
#include <cstdint>
#include <string>

namespace quillmark {

// Where a run stands in its work, for a progress display.
struct ProcedureProgress {
    std::string step;        // what the run does now, for a line of text; may be empty
    std::int32_t done = 0;   // how much of the work is done, of `total` (0 <= done <= total)
    std::int32_t total = 0;  // 0: how far it is, is not known; a display only shows that it runs
};

class ProcedureHost {
public:
    virtual ~ProcedureHost() = default;
    // One progress line; an empty text is an empty line.
    virtual void Log(const std::string& line) = 0;
    // Busy from the start to the end of a procedure run, on failure as well.
    virtual void SetBusy(bool busy) = 0;
    // Where the run stands now, again each time it moves on; called in the run's own
    // thread. A host that shows no progress leaves it out.
    virtual void ShowProgress(const ProcedureProgress&) {}
    // The information box that closes a successful run ("DONE").
    virtual void ShowInformation(const std::string& text) = 0;
    // Asked just before an upload's device write starts: false when the run has been asked
    // to stop before it (an interruption, the window's close), and then nothing is
    // written. From a true answer on, a request to stop waits until the write is over.
    virtual bool WriteStarts() { return true; }
    // True once the run has been asked to stop before its device write.
    virtual bool CancelRequested() const { return false; }
    // The lines that end a failed run, after its busy state; the error itself then leaves
    // the procedure. A host that reports the error on its own may leave them out.
    virtual void LogFailure(const std::string& message) {
        Log("");
        Log("ERROR");
        Log("");
        Log(message);
    }
};

}  // namespace quillmark
