/*
 * Models GPIO ports as arrays of registers in which the input, output and set/reset registers
 * behave specially. Read() builds the input value from the output latch and the outside levels,
 * while Write() turns set/reset writes into changes of the latch. An offset splits into a port
 * number and a word index: 0x1010 is port 4 (E), index 4, its input register.
 */
#include "Gpio.h"

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t ModeOutput = 1;
}

std::uint32_t Gpio::OutputPins(const Port& port) const {
    std::uint32_t pins = 0;
    // MODER has two bits for each pin: 0x4000 holds 01 for pin 7, so the result is 0x80.
    for (unsigned pin = 0; pin < 16; ++pin)
        if (((port.registers[ModerIndex] >> 2 * pin) & 3) == ModeOutput) pins |= 1u << pin;
    return pins;
}

bool Gpio::IsButtonPort(unsigned port) { return port == 0 || port == 2 || port == 3; }

std::uint32_t Gpio::Input(unsigned port) const {
    std::uint32_t external = FPorts[port].external;
    if (IsButtonPort(port)) external = FButtons.PortInput(static_cast<char>('A' + port));
    const std::uint32_t outputs = OutputPins(FPorts[port]);
    return (FPorts[port].registers[OdrIndex] & outputs) | (external & ~outputs);
}

void Gpio::MakeOutput(char port, unsigned pin) {
    std::uint32_t& moder = FPorts.at(port - 'A').registers[ModerIndex];
    // Both mode bits are cleared first, since ORing alone would turn mode 2 into 3.
    moder = (moder & ~(3u << 2 * pin)) | ModeOutput << 2 * pin;
}

void Gpio::SetExternalLevel(char port, unsigned pin, bool high) {
    if (port != 'B' && port != 'E') throw Error(std::string("GPIO port ") + port + " carries the buttons");
    std::uint32_t& external = FPorts.at(port - 'A').external;
    external = high ? external | 1u << pin : external & ~(1u << pin);
}

std::uint32_t Gpio::Read(std::uint32_t offset) {
    const unsigned port = offset / 0x400;
    const unsigned index = (offset % 0x400) / 4;
    if (port >= PortCount || index >= RegisterCount) ThrowUnmodelledRegister("GPIO", Base + offset, false);
    if (index == IdrIndex) {
        // The handler runs before the pins are sampled, so button changes it makes can show in
        // this read.
        if (IsButtonPort(port) && FButtonPortRead) FButtonPortRead();
        return Input(port);
    }
    if (index == BsrrIndex) return 0;  // write-only
    return FPorts[port].registers[index];
}

void Gpio::Write(std::uint32_t offset, std::uint32_t value) {
    const unsigned port = offset / 0x400;
    const unsigned index = (offset % 0x400) / 4;
    if (port >= PortCount || index >= RegisterCount || index == IdrIndex)
        ThrowUnmodelledRegister("GPIO", Base + offset, true);
    std::uint32_t& odr = FPorts[port].registers[OdrIndex];
    // With the latch at 0x80, writing 0x00800001 clears pin 7 and sets pin 0, leaving 0x0001.
    if (index == BsrrIndex) {
        // Set bits win over reset bits for the same pin.
        odr = ((odr & ~(value >> 16)) | value) & 0xFFFF;
        return;
    }
    FPorts[port].registers[index] = index == OdrIndex ? value & 0xFFFF : value;
}

void Gpio::Reset() {
    // With every mode back at 0 no pin is an output, so the input registers show only the outside
    // levels.
    for (Port& port : FPorts) port.registers.fill(0);  // the levels outside stay
}

}  // namespace quillmark::sim
