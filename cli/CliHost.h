#pragma once
#include <ostream>

#include "ProcedureHost.h"

namespace quillmark::cli {

// Runs a procedure without a window: its progress lines go to standard output. Busy state
// and the closing information box have nothing to show here; the log already ends in
// "DONE". A failure's message reaches standard error once, from the dispatcher.
class CliHost : public ProcedureHost {
public:
    explicit CliHost(std::ostream& out) : FOut(out) {}
    // Each line is flushed: standard output on a file or pipe keeps what an abnormal end
    // would otherwise lose.
    void Log(const std::string& line) override { FOut << line << '\n' << std::flush; }
    void SetBusy(bool) override {}
    void ShowInformation(const std::string&) override {}
    void LogFailure(const std::string&) override {}

private:
    std::ostream& FOut;
};

}  // namespace quillmark::cli
