#pragma once
// GPIO ports A to E (0x58020000, 0x400 apart). The input register reads the pins: a pin
// in output mode (MODER 01) carries its output latch, any other pin the level outside
// drives onto it: the buttons on ports A, C and D, the charger's status on PE7. The
// output register reads the latch alone, whatever the pins show.
#include <array>
#include <cstdint>
#include <functional>

#include "Buttons.h"
#include "MmioDevice.h"

namespace quillmark::sim {

class Gpio : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x58020000;
    static constexpr std::uint32_t Size = 0x2000;
    static constexpr std::uint32_t GPIOE_IDR = 0x58021010;
    static constexpr std::uint32_t GPIOE_ODR = 0x58021014;
    static constexpr std::uint32_t GPIOE_BSRR = 0x58021018;
    static constexpr unsigned ChargingPin = 7;  // PE7, low while the battery charges

    explicit Gpio(const Buttons& buttons) : FButtons(buttons) {}
    // Called at each read of the input register of a button port (A, C or D).
    void OnButtonPortRead(std::function<void()> handler) { FButtonPortRead = std::move(handler); }

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override;

    // Output data register of port 'A'..'E'.
    std::uint32_t Output(char port) const { return FPorts.at(port - 'A').registers[OdrIndex]; }
    void SetOutput(char port, std::uint32_t value) { FPorts.at(port - 'A').registers[OdrIndex] = value & 0xFFFF; }
    // Puts a pin in output mode, as the running stock firmware has it.
    void MakeOutput(char port, unsigned pin);
    // The level outside drives onto a pin of port B or E (ports A, C and D carry the buttons).
    void SetExternalLevel(char port, unsigned pin, bool high);

private:
    static constexpr unsigned PortCount = 5;
    static constexpr unsigned RegisterCount = 10;  // MODER .. AFRH
    static constexpr unsigned ModerIndex = 0;
    static constexpr unsigned IdrIndex = 4;
    static constexpr unsigned OdrIndex = 5;
    static constexpr unsigned BsrrIndex = 6;
    struct Port {
        std::array<std::uint32_t, RegisterCount> registers{};
        std::uint32_t external = 0;  // levels outside drives, ports B and E
    };
    static bool IsButtonPort(unsigned port);
    std::uint32_t OutputPins(const Port& port) const;
    std::uint32_t Input(unsigned port) const;

    const Buttons& FButtons;
    std::array<Port, PortCount> FPorts{};
    std::function<void()> FButtonPortRead;
};

}  // namespace quillmark::sim
