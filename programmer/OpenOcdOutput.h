#pragma once
// Reading OpenOCD's output as it arrives: whole lines out of pieces cut anywhere, the
// phase lines of an upload, and the one message that tells a user why an upload failed.
// What is kept of the output is bounded, however much OpenOCD prints.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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
// Printed by the upload script after each part it has written, between the first two phases.
inline constexpr std::string_view kOpenOcdPartWritten = "** Part Written **";

// The phase a line announces, if any.
std::optional<OpenOcdPhase> PhaseOfLine(std::string_view line);

// What the compare script tells of one piece of the range: that it holds the expected
// bytes, that it is erased (all FF), or that it holds neither.
enum class OpenOcdSectorHolds { Expected, Erased, Other };
struct OpenOcdSectorLine {
    unsigned sector = 0;
    OpenOcdSectorHolds holds = OpenOcdSectorHolds::Other;
};

// The line of the compare script after its comparisons, before it reads what differs.
inline constexpr std::string_view kOpenOcdReadingStarted = "** Reading Started **";

// The piece a line of the compare script tells of, if any.
std::optional<OpenOcdSectorLine> SectorOfLine(std::string_view line);

// A line longer than this is kept cut to it, " [...]" after it.
inline constexpr std::size_t kOpenOcdLineLimit = 1000;
// How many of the last lines that are not blank are kept to be shown.
inline constexpr std::size_t kOpenOcdLastLineCount = 8;
// More output than any upload prints: OpenOCD is flooding it.
inline constexpr std::uint64_t kOpenOcdOutputLimit = 4 * 1024 * 1024;

// Collects the output; every whole line goes to `line` as soon as its end arrives.
// Line ends are "\n" with any "\r" before it; a line end cut between reads is still one.
// Kept are the last lines, cut to the line limit, and which of the lines that tell how an
// upload went (the script's phase and failure lines, the adapters' no-probe errors, the
// flash driver's write-protection errors, a missing configuration) came anywhere in the
// output.
class OpenOcdOutput {
public:
    explicit OpenOcdOutput(std::function<void(const std::string&)> line) : FLine(std::move(line)) {}
    void Add(std::string_view piece);
    // The output has ended: a last line without a line end counts too.
    void Finish();

    // The last lines that are not blank, oldest first.
    const std::deque<std::string>& LastLines() const { return FLastLines; }
    // Whether a line of exactly this text came, or for the errors above, a line holding it.
    bool Printed(std::string_view text) const;
    // Whether a line starting with OpenOCD's "Can't find " came.
    bool ConfigurationMissing() const { return FConfigurationMissing; }
    // True once more than kOpenOcdOutputLimit bytes came.
    bool Flooded() const { return FReceived > kOpenOcdOutputLimit; }
    // The bytes of text kept: at most the last lines and one line being read, each cut.
    std::size_t KeptBytes() const;

private:
    void EndLine();

    std::function<void(const std::string&)> FLine;
    std::string FPending;
    bool FPendingCut = false;
    std::deque<std::string> FLastLines;
    std::vector<std::string_view> FPrinted;  // telling lines seen, each once
    bool FConfigurationMissing = false;
    std::uint64_t FReceived = 0;
};

// Why an upload failed, for a run that ended as `ending` with this output, OpenOCD's last
// lines beneath; nothing when it succeeded (exit status 0 after the image was verified).
std::optional<std::string> OpenOcdFailure(const OpenOcdOutput& output, const ChildEnding& ending,
                                          std::chrono::milliseconds limit);
// The same for a dump: it succeeded when OpenOCD ended with status 0 after the read.
std::optional<std::string> OpenOcdDumpFailure(const OpenOcdOutput& output, const ChildEnding& ending,
                                              std::chrono::milliseconds limit);

}  // namespace quillmark
