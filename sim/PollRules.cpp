#include "PollRules.h"

#include <algorithm>

#include "Buttons.h"
#include "Error.h"

namespace quillmark::sim {

void PollRules::ButtonsRead(std::uint16_t pressed) {
    if (FInPoll && FCalls.empty()) return;  // another port of the same read
    EndPoll();
    FInPoll = true;
    FSelectHeld = pressed & KeySelect;
}

void PollRules::Service() {
    if (FInPoll) FCalls += 'S';
}

void PollRules::Delay(std::uint32_t argument) {
    if (argument != DelayArgument)
        throw Error("stock delay routine called with " + std::to_string(argument) + ", not " +
                    std::to_string(DelayArgument));
    if (!FInPoll) throw Error("stock delay routine called outside an input poll");
    FCalls += 'D';
}

void PollRules::EndRun() { EndPoll(); }

void PollRules::DropPoll() {
    FInPoll = false;
    FCalls.clear();
}

void PollRules::EndPoll() {
    if (!FInPoll) return;
    const std::string calls = FCalls;
    DropPoll();
    const auto delays = std::count(calls.begin(), calls.end(), 'D');
    const auto services = std::count(calls.begin(), calls.end(), 'S');
    const char* broken = nullptr;
    if (services == 0)
        broken = "without the stock service routine";
    else if (delays > services)
        broken = "with the stock delay routine more often than the service routine";
    else if (delays == 0 && !FSelectHeld)
        broken = "without the stock delay routine while KEY_SELECT is not held";
    if (broken) throw Error(std::string("input poll ") + broken + " (stock calls \"" + calls + "\")");
    FPolls.push_back(calls);
}

}  // namespace quillmark::sim
