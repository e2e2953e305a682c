#pragma once
// GPIO ports A to E (0x58020000, 0x400 apart). Ports A, C and D read the buttons;
// port E's outputs (PE3, PE7) read back through its input register.
#include <array>
#include <cstdint>

#include "Buttons.h"
#include "MmioDevice.h"

namespace quillmark::sim {

class Gpio : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x58020000;
    static constexpr std::uint32_t Size = 0x2000;
    static constexpr std::uint32_t GPIOE_ODR = 0x58021014;
    static constexpr std::uint32_t GPIOE_BSRR = 0x58021018;

    explicit Gpio(const Buttons& buttons) : buttons_(buttons) {}

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override;

    // Output data register of port 'A'..'E'.
    std::uint32_t Output(char port) const { return ports_.at(port - 'A').registers[OdrIndex]; }
    void SetOutput(char port, std::uint32_t value) { ports_.at(port - 'A').registers[OdrIndex] = value & 0xFFFF; }

private:
    static constexpr unsigned PortCount = 5;
    static constexpr unsigned RegisterCount = 10;  // MODER .. AFRH
    static constexpr unsigned IdrIndex = 4;
    static constexpr unsigned OdrIndex = 5;
    static constexpr unsigned BsrrIndex = 6;
    struct Port {
        std::array<std::uint32_t, RegisterCount> registers{};
    };
    std::uint32_t Input(unsigned port) const;

    const Buttons& buttons_;
    std::array<Port, PortCount> ports_{};
};

}  // namespace quillmark::sim
