#include "KeyScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "Buttons.h"
#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr unsigned MaxPolls = 60000;  // ten minutes of the menu's 10 ms polls
constexpr unsigned WaitPolls = 100;
// Polls after a release: the one that reads it (lists act and redraw there) and one more,
// since the memory viewer draws at the start of the poll after the one that changed it.
constexpr unsigned SettlePolls = 2;
constexpr std::uint64_t PollBudget = 5'000'000;

[[noreturn]] void Refuse(unsigned number, std::string_view step, const std::string& problem) {
    throw KeyScriptError(KeyScriptProblem(number, step, problem));
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

unsigned ParsePolls(unsigned number, std::string_view step, std::string_view count) {
    unsigned polls = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), polls);
    if (error != std::errc() || end != count.data() + count.size() || polls < 1 || polls > MaxPolls)
        Refuse(number, step,
               "\"" + std::string(count) + "\" is not a number of polls from 1 to " + std::to_string(MaxPolls));
    return polls;
}

// Matching is done on a lower-case copy, while messages and the returned step keep the text as
// written. head and count are views into lower, which therefore has to live to the end of the
// function.
KeyStep ParseStep(unsigned number, std::string_view text) {
    if (text.empty()) Refuse(number, text, "the step is empty");
    const std::string lower = Lower(text);
    // Only the first colon splits: "wait:5:6" has the count "5:6", which ParsePolls refuses.
    // "wait:" is refused too, for its empty count.
    const std::size_t colon = lower.find(':');
    const std::string_view head = std::string_view(lower).substr(0, colon);
    const bool counted = colon != std::string::npos;
    const std::string_view count = counted ? std::string_view(lower).substr(colon + 1) : std::string_view();

    if (head == "combo") {
        if (counted) Refuse(number, text, "\"combo\" takes no count");
        return {KeyStep::Kind::Combo, 0, 1, std::string(text)};
    }
    if (head == "wait")
        return {KeyStep::Kind::Wait, 0, counted ? ParsePolls(number, text, count) : WaitPolls, std::string(text)};

    std::uint16_t buttons = 0;
    for (std::size_t at = 0;;) {
        const std::size_t plus = head.find('+', at);
        const std::string_view name = head.substr(at, plus == std::string_view::npos ? head.npos : plus - at);
        const auto bit = ButtonByName(name);
        if (!bit) Refuse(number, text, "unknown button \"" + std::string(name) + "\"");
        buttons |= *bit;
        if (plus == std::string_view::npos) break;
        at = plus + 1;
    }
    return {KeyStep::Kind::Buttons, buttons, counted ? ParsePolls(number, text, count) : 1, std::string(text)};
}
}  // namespace

std::string KeyScriptProblem(unsigned number, std::string_view step, const std::string& problem) {
    return "key script: step " + std::to_string(number) + " \"" + std::string(step) + "\": " + problem;
}

std::vector<KeyStep> ParseKeyScript(std::string_view script) {
    std::vector<KeyStep> steps;
    // An empty script or a trailing comma still yields an empty last step, which ParseStep
    // refuses; steps are numbered from 1.
    for (std::size_t at = 0;;) {
        const std::size_t comma = script.find(',', at);
        steps.push_back(ParseStep(static_cast<unsigned>(steps.size() + 1),
                                  Trimmed(script.substr(at, comma == script.npos ? script.npos : comma - at))));
        if (comma == script.npos) return steps;
        at = comma + 1;
    }
}

void KeyScriptPlayer::StartStockFirmware() {
    FStock.StartUp();
    // The entry slot the reset vector leads to: a launch from the menu ends in a system reset.
    FDevice.AddStopAddress(PayloadCode.base);
    FState = Outcome::StockFirmware;
}

KeyScriptPlayer::Outcome KeyScriptPlayer::Play(const KeyStep& step) {
    if (FState == Outcome::ProgramStarted)
        throw KeyScriptError("the menu has started a program, which the preview does not follow");
    Buttons& keys = FDevice.Keys();
    keys.ClearScript();
    const std::uint64_t budget = StockRun::MenuBudget + step.polls * PollBudget;
    switch (step.kind) {
        case KeyStep::Kind::Combo:
            if (FState == Outcome::MenuShown) throw KeyScriptError("the menu is open already");
            keys.Hold(0, 1, true);  // pause at the open menu's first poll
            return FState = Settle(FStock.OpenMenu(budget));
        case KeyStep::Kind::Buttons:
            if (FState != Outcome::MenuShown)
                throw KeyScriptError("the menu is not open; open it with \"combo\" first");
            keys.Hold(step.buttons, step.polls);
            keys.Hold(0, SettlePolls, true);
            return FState = Settle(FDevice.Continue(budget));
        case KeyStep::Kind::Wait:
            if (FState != Outcome::MenuShown) return FState;  // the stock firmware's own screens are not modelled
            keys.Hold(0, step.polls, true);
            return FState = Settle(FDevice.Continue(budget));
    }
    throw Error("unknown key step");
}

KeyScriptPlayer::Outcome KeyScriptPlayer::Settle(const RunResult& result) {
    switch (result.stop) {
        case RunResult::Stop::Paused:
            return Outcome::MenuShown;
        case RunResult::Stop::Returned:
            return Outcome::StockFirmware;
        case RunResult::Stop::StopAddress:
            if (result.pc == PayloadCode.base) return Outcome::ProgramStarted;
            break;
        case RunResult::Stop::StockStart:
            break;
    }
    throw Error("device model: the menu stopped unexpectedly at PC " + Hex32(result.pc));
}

}  // namespace quillmark::sim
