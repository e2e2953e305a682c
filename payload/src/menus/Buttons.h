#pragma once
// The device's buttons as a 10-bit word (bit set = pressed) and release events.
#include <stdint.h>

constexpr uint32_t KEY_REFRESH = 1u << 3;
constexpr uint32_t KEY_LEFT = 1u << 4;
constexpr uint32_t KEY_RIGHT = 1u << 5;
constexpr uint32_t KEY_UP = 1u << 6;
constexpr uint32_t KEY_DOWN = 1u << 7;
constexpr uint32_t KEY_SELECT = 1u << 8;
constexpr uint32_t KEY_BACK = 1u << 9;

// The button word from the input registers of ports A, C and D (a pressed button reads 0).
uint32_t ButtonWordFromPorts(uint32_t portA, uint32_t portC, uint32_t portD);

// Reads the buttons once, without debouncing.
uint32_t ReadButtons();

// Buttons that were down in the previous poll and are up now.
inline uint32_t Released(uint32_t previous, uint32_t current) { return previous & ~current; }
