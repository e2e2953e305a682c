#pragma once
// The rules of a menu run's input polls, which the model holds the payload to. A poll
// begins with a read of the button ports (the first read after a stock routine call; one
// poll reads ports A, C and D) and ends where the next one begins. In between the payload
// calls the stock service routine and the stock delay routine once each, the delay with
// 10, in the order its screen gives; without the delay only while KEY_SELECT is held (the
// memory viewer's fast scroll). A screen left in a poll hands on to the poll of the list
// that opened it, and a launch calls the service routine once more, so a poll may hold
// more calls, but never more delays than services.
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark::sim {

class PollRules {
public:
    static constexpr std::uint32_t DelayArgument = 10;

    // Each raises quillmark::Error when the payload breaks a rule.
    void ButtonsRead(std::uint16_t pressed);
    void Service();
    void Delay(std::uint32_t argument);
    // The menu run has ended: its last poll is checked. A system reset drops it instead.
    void EndRun();
    void DropPoll();

    // The stock calls of each poll checked so far, in order: 'S' service, 'D' delay.
    const std::vector<std::string>& Polls() const { return FPolls; }
    void ClearPolls() { FPolls.clear(); }

private:
    void EndPoll();

    bool FInPoll = false;
    bool FSelectHeld = false;
    std::string FCalls;  // of the current poll
    std::vector<std::string> FPolls;
};

}  // namespace quillmark::sim
