#pragma once
// The device's ten buttons, as a 10-bit word (bit set = pressed), and a script of button
// states, each held for one poll period of model time (the menu's delay of 10 ms): the
// stock routines the payload calls once per input poll (the delay routine, or the service
// routine in a poll without delay) move the script on once a state has been held that long.
// A poll that waits reads each state once; polls without the wait read it many times.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace quillmark::sim {

enum ButtonBit : std::uint16_t {
    ButtonPA0 = 1 << 0,
    ButtonPC1 = 1 << 1,
    ButtonPC5 = 1 << 2,
    KeyRefresh = 1 << 3,  // PC13
    KeyLeft = 1 << 4,     // PD11
    KeyRight = 1 << 5,    // PD15
    KeyUp = 1 << 6,       // PD0
    KeyDown = 1 << 7,     // PD14
    KeySelect = 1 << 8,   // PD9
    KeyBack = 1 << 9,     // PD5
};

// The bit of a button named as in key scripts ("up", "select", "refresh", "pa0" ...).
std::optional<std::uint16_t> ButtonByName(std::string_view name);

class Buttons {
public:
    static constexpr std::uint64_t PollPeriodNs = 10'000'000;

    std::uint16_t Pressed() const { return FPressed; }
    void Set(std::uint16_t pressed) { FPressed = pressed & 0x3FF; }

    // Appends a state held for `polls` poll periods; with `pause`, the emulation stops at
    // the end of the poll that read the last of them, so its effect shows.
    void Hold(std::uint16_t pressed, unsigned polls = 1, bool pause = false);
    // Press and release: the buttons for one poll, then none for two, so that with `pause`
    // the run stops one whole poll after the one that saw the release.
    void Click(std::uint16_t buttons, bool pause = false);
    // At the end of a poll at model time `now_ns`: applies the next scripted state once the
    // current one has been held for its period; returns true when the script asks to pause here.
    bool NextPoll(std::uint64_t now_ns);
    bool ScriptPending() const { return !FScript.empty(); }
    void ClearScript() {
        FScript.clear();
        FPauseAtNextPoll = false;
        FHolding = false;
    }

    // Input data register of GPIO port 'A', 'C' or 'D': a pressed button's pin reads 0,
    // a released one 1; pins without a button read 0.
    std::uint32_t PortInput(char port) const;

private:
    struct Step {
        std::uint16_t pressed;
        bool pause;
    };
    std::uint16_t FPressed = 0;
    std::deque<Step> FScript;
    bool FPauseAtNextPoll = false;
    bool FHolding = false;  // a scripted state is held since FHeldSinceNs
    std::uint64_t FHeldSinceNs = 0;
};

}  // namespace quillmark::sim
