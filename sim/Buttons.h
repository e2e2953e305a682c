#pragma once
// The device's ten buttons, as a 10-bit word (bit set = pressed), and a script of
// changes that take effect when model time reaches them.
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

// The bit of a button named as in the model's key scripts ("up", "select", ...).
std::optional<std::uint16_t> ButtonByName(std::string_view name);

class Buttons {
public:
    std::uint16_t Pressed() const { return pressed_; }
    void Set(std::uint16_t pressed) { pressed_ = pressed & 0x3FF; }

    // From `at_ns` on, exactly the buttons in `pressed` are held.
    void Schedule(std::uint64_t at_ns, std::uint16_t pressed);
    void ApplyDue(std::uint64_t now_ns);
    bool ScriptPending() const { return !script_.empty(); }

    // Input data register of GPIO port 'A', 'C' or 'D': a pressed button's pin reads 0,
    // a released one 1; pins without a button read 0.
    std::uint32_t PortInput(char port) const;

private:
    struct Change {
        std::uint64_t at_ns;
        std::uint16_t pressed;
    };
    std::uint16_t pressed_ = 0;
    std::deque<Change> script_;
};

}  // namespace quillmark::sim
