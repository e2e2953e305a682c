#include "Buttons.h"

#include <algorithm>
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

void Buttons::Schedule(std::uint64_t at_ns, std::uint16_t pressed) {
    // Keep the script in time order; equal times keep their order of scheduling.
    const auto later = std::upper_bound(script_.begin(), script_.end(), at_ns,
                                        [](std::uint64_t at, const Change& change) { return at < change.at_ns; });
    script_.insert(later, Change{at_ns, static_cast<std::uint16_t>(pressed & 0x3FF)});
}

void Buttons::ApplyDue(std::uint64_t now_ns) {
    while (!script_.empty() && script_.front().at_ns <= now_ns) {
        pressed_ = script_.front().pressed;
        script_.pop_front();
    }
}

std::uint32_t Buttons::PortInput(char port) const {
    std::uint32_t input = 0;
    for (const ButtonPin& button : ButtonPins)
        if (button.port == port && !(pressed_ & button.bit)) input |= 1u << button.pin;
    return input;
}

}  // namespace quillmark::sim
