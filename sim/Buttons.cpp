#include "Buttons.h"

#include <array>

namespace quillmark::sim {

namespace {

struct ButtonPin {
    std::string_view name;
    std::uint16_t bit;
    char port;
    std::uint8_t pin;
};

constexpr std::array<ButtonPin, 10> ButtonPins{{
    {"pa0", ButtonPA0, 'A', 0},
    {"pc1", ButtonPC1, 'C', 1},
    {"pc5", ButtonPC5, 'C', 5},
    {"refresh", KeyRefresh, 'C', 13},
    {"left", KeyLeft, 'D', 11},
    {"right", KeyRight, 'D', 15},
    {"up", KeyUp, 'D', 0},
    {"down", KeyDown, 'D', 14},
    {"select", KeySelect, 'D', 9},
    {"back", KeyBack, 'D', 5},
}};

}  // namespace

std::optional<std::uint16_t> ButtonByName(std::string_view name) {
    for (const ButtonPin& button : ButtonPins)
        if (button.name == name) return button.bit;
    return std::nullopt;
}

void Buttons::Hold(std::uint16_t pressed, unsigned polls, bool pause) {
    for (unsigned i = 0; i < polls; ++i)
        FScript.push_back({static_cast<std::uint16_t>(pressed & 0x3FF), pause && i + 1 == polls});
}

void Buttons::Click(std::uint16_t buttons, bool pause) {
    Hold(buttons);
    Hold(0, 2, pause);
}

bool Buttons::NextPoll(std::uint64_t now_ns) {
    // A state applied at the end of one poll is read by the next; pause at the end of that one.
    if (FPauseAtNextPoll) {
        FPauseAtNextPoll = false;
        return true;
    }
    if (FHolding && now_ns - FHeldSinceNs < PollPeriodNs) return false;
    FHolding = !FScript.empty();
    if (!FHolding) return false;
    const Step step = FScript.front();
    FScript.pop_front();
    FPressed = step.pressed;
    FHeldSinceNs = now_ns;
    FPauseAtNextPoll = step.pause;
    return false;
}

std::uint32_t Buttons::PortInput(char port) const {
    std::uint32_t input = 0;
    for (const ButtonPin& button : ButtonPins)
        if (button.port == port && !(FPressed & button.bit)) input |= 1u << button.pin;
    return input;
}

}  // namespace quillmark::sim
