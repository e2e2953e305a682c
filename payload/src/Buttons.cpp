/*
 * Packs the levels of ten port pins into one button word, the order of the table giving the order
 * of the bits.
 */
#include "Buttons.h"

namespace {

struct ButtonPin {
  uint8_t port;  // 0 = A, 1 = C, 2 = D
  uint8_t pin;
};

// Button word bit i comes from kButtonPins[i].
constexpr ButtonPin kButtonPins[] = {
    {0, 0}, {1, 1}, {1, 5}, {1, 13}, {2, 11}, {2, 15}, {2, 0}, {2, 14}, {2, 9}, {2, 5},
};

}  // namespace

uint32_t ButtonWordFromPorts(uint32_t portA, uint32_t portC, uint32_t portD) {
  const uint32_t ports[] = {portA, portC, portD};
  uint32_t word = 0;
  for (uint32_t bit = 0; bit < sizeof kButtonPins / sizeof kButtonPins[0]; ++bit) {
    const ButtonPin& button = kButtonPins[bit];
    // A pin that reads 0 sets its bit: if only port C pin 5 is low, the word is 0x4.
    if ((ports[button.port] & (1u << button.pin)) == 0) word |= 1u << bit;
  }
  return word;
}
