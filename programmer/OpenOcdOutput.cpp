/*
 * Turns OpenOCD's raw output into whole lines, recognises the upload script's phase lines among
 * them and words the reason when a run failed. OpenOcdOutput buffers the pieces given to Add until
 * a newline, then stores the line and passes it to the callback, where PhaseOfLine can classify
 * it. After the run, Finish must come before Lines() goes to OpenOcdFailure, or an unterminated
 * last line is missing from the verdict.
 */
#include "OpenOcdOutput.h"

#include <algorithm>
#include <array>

namespace quillmark {
namespace {

// Indexed by OpenOcdPhase: the order must match the enum, and the texts must equal the echo lines
// of the script in OpenOcdCommand.cpp, because lines are compared whole.
constexpr std::array<std::string_view, kOpenOcdPhaseCount> kPhaseLines = {
    "** Programming Started **", "** Programming Finished **", "** Verify Started **", "** Verified OK **",
    "** Resetting Target **"};

// The script's lines for a step that failed.
constexpr std::string_view kInitFailed = "** OpenOCD init failed **";
constexpr std::string_view kResetFailed = "** Unable to reset target **";
constexpr std::string_view kProgrammingFailed = "** Programming Failed **";
constexpr std::string_view kVerifyFailed = "** Verify Failed **";

// What the adapter drivers say when they find no probe at all (ST-LINK through either
// driver, J-Link, CMSIS-DAP); any other failed start means the probe is there.
constexpr std::array<std::string_view, 3> kNoProbeErrors = {
    "Error: open failed", "Error: No J-Link device found", "Error: unable to find a matching CMSIS-DAP device"};

// What `find` says when OpenOCD has no configuration file of the name.
constexpr std::string_view kConfigurationMissing = "Can't find ";

constexpr std::size_t kLastLineCount = 8;

bool Printed(const std::vector<std::string>& lines, std::string_view text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool PrintedStart(const std::vector<std::string>& lines, std::string_view start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
}

bool NoProbe(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::find(kNoProbeErrors.begin(), kNoProbeErrors.end(), line) != kNoProbeErrors.end();
    });
}

// The first matching cause wins, so the order matters: a missing probe also prints the init
// failure and would be reported as a wiring problem if that test came first. `limit` matters for a
// timeout alone, where 120000 ms reads as 120 s.
std::string Reason(const std::vector<std::string>& lines, const ChildEnding& ending, std::chrono::milliseconds limit) {
    switch (ending.How) {
        case ChildEnding::Kind::TimedOut:
            return "OpenOCD took longer than " + std::to_string(limit.count() / 1000) + " s and was ended";
        case ChildEnding::Kind::Signalled:
            return "OpenOCD was stopped by signal " + std::to_string(ending.Code);
        case ChildEnding::Kind::Exited:
            break;
    }
    // OpenOcdFailure has already returned for a verified run with status 0, so status 0 here means
    // that the verified line is absent.
    if (ending.Code == 0) return "OpenOCD ended without confirming that the image was written and verified";
    if (PrintedStart(lines, kConfigurationMissing))
        return "OpenOCD has no such configuration: check the name or the file given with --interface";
    if (Printed(lines, kVerifyFailed)) return "Verify failed: the device's flash does not hold the image";
    if (Printed(lines, kProgrammingFailed))
        return "Writing the flash failed: the flash may be protected, or the connection broke during the write";
    if (Printed(lines, kInitFailed) && NoProbe(lines))
        return "No probe found: check that the probe is plugged in, that --interface names it, and that you may "
               "use it";
    if (Printed(lines, kInitFailed) || Printed(lines, kResetFailed))
        return "The probe answers but the device does not: check the wiring (SWDIO, SWCLK, GND), the device's "
               "power and the reset line";
    return "OpenOCD failed (exit status " + std::to_string(ending.Code) + ")";
}

}  // namespace

std::optional<OpenOcdPhase> PhaseOfLine(std::string_view line) {
    const auto found = std::find(kPhaseLines.begin(), kPhaseLines.end(), line);
    if (found == kPhaseLines.end()) return std::nullopt;
    return static_cast<OpenOcdPhase>(found - kPhaseLines.begin());
}

void OpenOcdOutput::Add(std::string_view piece) {
    for (const char c : piece) {
        if (c == '\n')
            EndLine();
        else
            pending_ += c;
    }
}

void OpenOcdOutput::Finish() {
    // Nothing is pending when the output ended with a newline; the check keeps a spurious empty
    // line out of lines_.
    if (!pending_.empty()) EndLine();
}

void OpenOcdOutput::EndLine() {
    // Text mode on Windows may have made "\r\n" of a line end that already was one.
    while (pending_.ends_with('\r')) pending_.pop_back();
    // Stored before the callback runs, which receives a reference into lines_. A moved-from string
    // has unspecified content, hence the clear before the next line is collected.
    lines_.push_back(std::move(pending_));
    pending_.clear();
    line_(lines_.back());
}

std::optional<std::string> OpenOcdFailure(const std::vector<std::string>& lines, const ChildEnding& ending,
                                          std::chrono::milliseconds limit) {
    // Neither sign is enough alone: after a successful verify the script still resets the target,
    // and that step can end the run with an error status.
    if (ending.How == ChildEnding::Kind::Exited && ending.Code == 0 && Printed(lines, kPhaseLines[static_cast<int>(OpenOcdPhase::VerifiedOk)]))
        return std::nullopt;
    std::string message = Reason(lines, ending, limit);
    std::vector<std::string> shown;
    // Walks backwards to pick the newest eight lines that are not blank; the loop further down
    // reverses them again, so they print in their original order.
    for (auto line = lines.rbegin(); line != lines.rend() && shown.size() < kLastLineCount; ++line)
        if (line->find_first_not_of(" \t") != std::string::npos) shown.push_back(*line);
    if (shown.empty()) return message;
    message += "\nOpenOCD's last lines:";
    for (auto line = shown.rbegin(); line != shown.rend(); ++line) message += "\n  " + *line;
    return message;
}

}  // namespace quillmark
