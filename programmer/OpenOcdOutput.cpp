#include "OpenOcdOutput.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ReadProtection.h"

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
constexpr std::string_view kReadProtected = "** Device Read-Protected **";
constexpr std::string_view kReadingFinished = "** Reading Finished **";
constexpr std::string_view kReadingFailed = "** Reading Failed **";

// What OpenOCD's STM32H7 flash driver says when the flash controller refuses to erase or
// write a write-protected sector.
constexpr std::array<std::string_view, 2> kWriteProtectedErrors = {"WRPERR detected", "flash memory write protected"};

// What the adapter drivers print when they find no probe at all
// (ST-LINK through either driver, J-Link, CMSIS-DAP, a remote_bitbang server that does not
// listen); any other failed start means the probe is there.
constexpr std::array<std::string_view, 4> kNoProbeErrors = {"Error: open failed", "Error: No J-Link device found",
                                                            "Error: unable to find a matching CMSIS-DAP device",
                                                            "Error: Error on socket 'Failed to connect'"};

// Every line whose coming is remembered, wherever in the output it came.
constexpr std::array<std::string_view, 12> kTellingLines = {
    kPhaseLines[0], kPhaseLines[1],     kPhaseLines[2], kPhaseLines[3], kPhaseLines[4],   kInitFailed,
    kResetFailed,   kProgrammingFailed, kVerifyFailed,  kReadProtected, kReadingFinished, kReadingFailed};
// Texts remembered when a line holds them (the drivers add details to their lines).
constexpr std::array<std::string_view, 6> kTellingFragments = {kNoProbeErrors[0],        kNoProbeErrors[1],
                                                               kNoProbeErrors[2],        kNoProbeErrors[3],
                                                               kWriteProtectedErrors[0], kWriteProtectedErrors[1]};

// What `find` says when OpenOCD has no configuration file of the name.
constexpr std::string_view kConfigurationMissing = "Can't find ";

constexpr std::string_view kCutMark = " [...]";

// A line of OpenOCD's as a message quotes it: control characters, which could move the
// cursor or recolour the terminal, shown as "\x1B" and the like.
std::string Quoted(const std::string& line) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string quoted;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            quoted += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
        else
            quoted += c;
    }
    return quoted;
}

bool NoProbe(const OpenOcdOutput& output) {
    return std::any_of(kNoProbeErrors.begin(), kNoProbeErrors.end(),
                       [&](std::string_view error) { return output.Printed(error); });
}

bool WriteProtected(const OpenOcdOutput& output) {
    return std::any_of(kWriteProtectedErrors.begin(), kWriteProtectedErrors.end(),
                       [&](std::string_view error) { return output.Printed(error); });
}

// `unconfirmed` tells what a run that ended well did not confirm.
std::string Reason(const OpenOcdOutput& output, const ChildEnding& ending, std::chrono::milliseconds limit,
                   std::string_view unconfirmed) {
    switch (ending.How) {
        case ChildEnding::Kind::TimedOut:
            return "OpenOCD took longer than " + std::to_string(limit.count() / 1000) + " s and was ended";
        case ChildEnding::Kind::Signalled:
            return "OpenOCD was stopped by signal " + std::to_string(ending.Code);
        case ChildEnding::Kind::Stopped:
            if (output.Flooded())
                return "OpenOCD printed more than " + std::to_string(kOpenOcdOutputLimit / (1024 * 1024)) +
                       " MB of output and was ended: the flash may hold a partial image; upload the image again";
            return "OpenOCD was ended";
        case ChildEnding::Kind::Exited:
            break;
    }
    if (ending.Code == 0) return "OpenOCD ended without confirming that " + std::string(unconfirmed);
    if (output.ConfigurationMissing())
        return "OpenOCD has no such configuration: check the name or the file given with --interface";
    if (output.Printed(kReadProtected)) return kReadProtectedMessage;
    if (output.Printed(kReadingFailed))
        return "Reading the flash failed: the connection broke during the read, or the range is not readable";
    if (output.Printed(kVerifyFailed)) return "Verify failed: the device's flash does not hold the image";
    if (output.Printed(kProgrammingFailed) && WriteProtected(output))
        return "Writing the flash failed: a sector of the flash is write-protected by the device's option bytes";
    if (output.Printed(kProgrammingFailed))
        return "Writing the flash failed: the flash may be protected, or the connection broke during the write";
    if (output.Printed(kInitFailed) && NoProbe(output))
        return "No probe found: check that the probe is plugged in, that --interface names it, and that you may "
               "use it";
    if (output.Printed(kInitFailed) || output.Printed(kResetFailed))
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

std::optional<OpenOcdSectorLine> SectorOfLine(std::string_view line) {
    static constexpr struct {
        std::string_view before, after;
        OpenOcdSectorHolds holds;
    } kForms[] = {{"** Sector ", " matches **", OpenOcdSectorHolds::Expected},
                  {"** Sector ", " is erased **", OpenOcdSectorHolds::Erased},
                  {"** Sector ", " differs **", OpenOcdSectorHolds::Other}};
    for (const auto& form : kForms) {
        if (line.size() <= form.before.size() + form.after.size() || !line.starts_with(form.before) ||
            !line.ends_with(form.after))
            continue;
        const std::string_view number =
            line.substr(form.before.size(), line.size() - form.before.size() - form.after.size());
        unsigned sector = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), sector);
        if (error == std::errc() && end == number.data() + number.size()) return OpenOcdSectorLine{sector, form.holds};
    }
    return std::nullopt;
}

void OpenOcdOutput::Add(std::string_view piece) {
    FReceived += piece.size();
    for (const char c : piece) {
        if (c == '\n')
            EndLine();
        else if (FPending.size() < kOpenOcdLineLimit)
            FPending += c;
        else
            FPendingCut = true;
    }
}

void OpenOcdOutput::Finish() {
    if (!FPending.empty()) EndLine();
}

bool OpenOcdOutput::Printed(std::string_view text) const {
    return std::find(FPrinted.begin(), FPrinted.end(), text) != FPrinted.end();
}

std::size_t OpenOcdOutput::KeptBytes() const {
    std::size_t kept = FPending.size();
    for (const std::string& line : FLastLines) kept += line.size();
    return kept;
}

void OpenOcdOutput::EndLine() {
    // Text mode on Windows may have made "\r\n" of a line end that already was one.
    while (FPending.ends_with('\r')) FPending.pop_back();
    if (FPendingCut) FPending += kCutMark;
    FPendingCut = false;
    const std::string line = std::move(FPending);
    FPending.clear();

    if (const auto telling = std::find(kTellingLines.begin(), kTellingLines.end(), line);
        telling != kTellingLines.end() && !Printed(*telling))
        FPrinted.push_back(*telling);
    for (const std::string_view fragment : kTellingFragments)
        if (line.find(fragment) != std::string::npos && !Printed(fragment)) FPrinted.push_back(fragment);
    if (line.starts_with(kConfigurationMissing)) FConfigurationMissing = true;
    if (line.find_first_not_of(" \t") != std::string::npos) {
        if (FLastLines.size() == kOpenOcdLastLineCount) FLastLines.pop_front();
        FLastLines.push_back(line);
    }
    FLine(line);
}

namespace {

std::optional<std::string> Failure(const OpenOcdOutput& output, const ChildEnding& ending,
                                   std::chrono::milliseconds limit, std::string_view confirmation,
                                   std::string_view unconfirmed) {
    if (ending.How == ChildEnding::Kind::Exited && ending.Code == 0 && output.Printed(confirmation))
        return std::nullopt;
    std::string message = Reason(output, ending, limit, unconfirmed);
    if (output.LastLines().empty()) return message;
    message += "\nOpenOCD's last lines:";
    for (const std::string& line : output.LastLines()) message += "\n  " + Quoted(line);
    return message;
}

}  // namespace

std::optional<std::string> OpenOcdFailure(const OpenOcdOutput& output, const ChildEnding& ending,
                                          std::chrono::milliseconds limit) {
    return Failure(output, ending, limit, kPhaseLines[static_cast<int>(OpenOcdPhase::VerifiedOk)],
                   "the image was written and verified");
}

std::optional<std::string> OpenOcdDumpFailure(const OpenOcdOutput& output, const ChildEnding& ending,
                                              std::chrono::milliseconds limit) {
    return Failure(output, ending, limit, kReadingFinished, "the flash was read");
}

}  // namespace quillmark
