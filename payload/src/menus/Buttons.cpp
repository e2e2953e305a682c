#include "Buttons.h"

namespace {

// One byte per button: the port in the high nibble (0 = A, 1 = C, 2 = D), the pin in the low one.
constexpr uint8_t ButtonPin(uint8_t port, uint8_t pin) { return static_cast<uint8_t>(port << 4 | pin); }

// Button word bit i comes from kButtonPins[i].
constexpr uint8_t kButtonPins[] = {
    ButtonPin(0, 0),  ButtonPin(1, 1), ButtonPin(1, 5),  ButtonPin(1, 13), ButtonPin(2, 11),
    ButtonPin(2, 15), ButtonPin(2, 0), ButtonPin(2, 14), ButtonPin(2, 9),  ButtonPin(2, 5),
};

}  // namespace

uint32_t ButtonWordFromPorts(uint32_t portA, uint32_t portC, uint32_t portD) {
    const uint32_t ports[] = {portA, portC, portD};
    uint32_t word = 0;
    for (uint32_t bit = 0; bit < sizeof kButtonPins / sizeof kButtonPins[0]; ++bit) {
        const uint8_t button = kButtonPins[bit];
        if ((ports[button >> 4] & (1u << (button & 0x0F))) == 0) word |= 1u << bit;
    }
    return word;
}
