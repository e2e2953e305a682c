#pragma once
// Reading OpenOCD's output as it arrives: whole lines out of pieces cut anywhere, the
// phase lines of an upload, and the one message that tells a user why an upload failed.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"

namespace quillmark {

// The phase lines of the upload script, in the order a successful upload prints them.
enum class OpenOcdPhase { ProgrammingStarted, ProgrammingFinished, VerifyStarted, VerifiedOk, ResettingTarget };
inline constexpr int kOpenOcdPhaseCount = 5;

// The phase a line announces, if any.
std::optional<OpenOcdPhase> PhaseOfLine(std::string_view line);

// Collects the output; every whole line goes to `line` as soon as its end arrives.
// Line ends are "\n" with any "\r" before it; a line end cut between reads is still one.
class OpenOcdOutput {
public:
    explicit OpenOcdOutput(std::function<void(const std::string&)> line) : line_(std::move(line)) {}
    void Add(std::string_view piece);
    // The output has ended: a last line without a line end counts too.
    void Finish();
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void EndLine();

    std::function<void(const std::string&)> line_;
    std::string pending_;
    std::vector<std::string> lines_;
};

// Why an upload failed, for a run that ended as `ending` after printing `lines`, with
// OpenOCD's last lines beneath; nothing when it succeeded (exit status 0 after the image
// was verified).
std::optional<std::string> OpenOcdFailure(const std::vector<std::string>& lines, const ChildEnding& ending,
                                          std::chrono::milliseconds limit);

}  // namespace quillmark
