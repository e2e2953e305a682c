#include "SystemInfoValues.h"

namespace {
uint32_t Bcd(uint32_t value, int shift, uint32_t tensMask) {
    return 10 * ((value >> (shift + 4)) & tensMask) + ((value >> shift) & 0xF);
}
}  // namespace

RtcDateTime DecodeRtc(uint32_t timeRegister, uint32_t dateRegister) {
    const uint32_t time = timeRegister & 0x003F7F7F;
    const uint32_t date = dateRegister & 0x00FFFF3F;
    return {2000 + Bcd(date, 16, 0xF), Bcd(date, 8, 0x1), Bcd(date, 0, 0x3),
            Bcd(time, 16, 0x3),        Bcd(time, 8, 0x7), Bcd(time, 0, 0x7)};
}

// 12384 gives 4000; even 65535 * 1000 fits in 32 bits.
uint32_t BatteryMillivolts(uint32_t dataRegister) { return (dataRegister & 0xFFFF) * 1000 / 3096; }

bool IsWholeMegabytes(uint32_t size) { return size > 0xFFFFF && (size & 0xFFFFF) == 0; }

// 1025 bytes count as 2.
uint32_t KilobytesRoundedUp(uint32_t size) { return (size >> 10) + ((size & 0x3FF) != 0 ? 1 : 0); }

bool IsWholeMegahertz(uint32_t hertz) { return hertz % 1000000 == 0; }
