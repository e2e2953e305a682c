#include "Gpio.h"

namespace quillmark::sim {

std::uint32_t Gpio::Input(unsigned port) const {
    switch (port) {
        case 0: return buttons_.PortInput('A');
        case 2: return buttons_.PortInput('C');
        case 3: return buttons_.PortInput('D');
        case 4: return ports_[4].registers[OdrIndex];
        default: return 0;
    }
}

std::uint32_t Gpio::Read(std::uint32_t offset) {
    const unsigned port = offset / 0x400;
    const unsigned index = (offset % 0x400) / 4;
    if (port >= PortCount || index >= RegisterCount) ThrowUnmodelledRegister("GPIO", Base + offset, false);
    if (index == IdrIndex) return Input(port);
    if (index == BsrrIndex) return 0;  // write-only
    return ports_[port].registers[index];
}

void Gpio::Write(std::uint32_t offset, std::uint32_t value) {
    const unsigned port = offset / 0x400;
    const unsigned index = (offset % 0x400) / 4;
    if (port >= PortCount || index >= RegisterCount || index == IdrIndex)
        ThrowUnmodelledRegister("GPIO", Base + offset, true);
    std::uint32_t& odr = ports_[port].registers[OdrIndex];
    if (index == BsrrIndex) {
        // Set bits win over reset bits for the same pin.
        odr = ((odr & ~(value >> 16)) | value) & 0xFFFF;
        return;
    }
    ports_[port].registers[index] = index == OdrIndex ? value & 0xFFFF : value;
}

void Gpio::Reset() {
    for (Port& port : ports_) port.registers.fill(0);
}

}  // namespace quillmark::sim
