// The button word from the GPIO input registers, and release events.
#include "Buttons.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonWord, EachButtonComesFromItsPinReadingLow) {
    struct Pin {
        int port;  // 0 = A, 1 = C, 2 = D
        int pin;
        std::uint32_t bit;
    };
    const Pin pins[] = {{0, 0, 1u << 0},    {1, 1, 1u << 1}, {1, 5, 1u << 2},   {1, 13, KEY_REFRESH}, {2, 11, KEY_LEFT},
                        {2, 15, KEY_RIGHT}, {2, 0, KEY_UP},  {2, 14, KEY_DOWN}, {2, 9, KEY_SELECT},   {2, 5, KEY_BACK}};
    EXPECT_EQ(ButtonWordFromPorts(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
    EXPECT_EQ(ButtonWordFromPorts(0, 0, 0), 0x3FFu);
    for (const Pin& p : pins) {
        std::uint32_t ports[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        ports[p.port] &= ~(1u << p.pin);
        EXPECT_EQ(ButtonWordFromPorts(ports[0], ports[1], ports[2]), p.bit) << "port " << p.port << " pin " << p.pin;
    }
}

TEST(ButtonWord, ReleaseIsDownBeforeAndUpNow) {
    EXPECT_EQ(Released(0, KEY_UP), 0u);
    EXPECT_EQ(Released(KEY_UP, KEY_UP), 0u);
    EXPECT_EQ(Released(KEY_UP | KEY_DOWN, KEY_DOWN), KEY_UP);
    EXPECT_EQ(Released(KEY_UP | KEY_SELECT, 0), KEY_UP | KEY_SELECT);
}

}  // namespace
