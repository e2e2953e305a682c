#pragma once
// The values the SYSTEM INFO page shows, decoded from their registers. Pure logic.
#include <stdint.h>

struct RtcDateTime {
    uint32_t Year, Month, Day, Hours, Minutes, Seconds;
};

// From RTC_TR and RTC_DR, both BCD.
RtcDateTime DecodeRtc(uint32_t timeRegister, uint32_t dateRegister);

// Battery voltage in millivolts from an ADC2 conversion result.
uint32_t BatteryMillivolts(uint32_t dataRegister);

// Sizes shown in whole megabytes when they are exactly that, else in kilobytes rounded up.
bool IsWholeMegabytes(uint32_t size);
uint32_t KilobytesRoundedUp(uint32_t size);

// The core clock shown in MHz when it is a whole number of them.
bool IsWholeMegahertz(uint32_t hertz);
