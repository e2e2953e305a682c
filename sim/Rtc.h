#pragma once
// The real-time clock's time and date registers (RTC_TR 0x58004000, RTC_DR 0x58004004)
// in BCD, running with model time from a calendar time set by the test or tool.
#include <cstdint>

#include "MmioDevice.h"
#include "ModelClock.h"

namespace quillmark::sim {

struct CalendarTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Rtc : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x58004000;
    static constexpr std::uint32_t Size = 0x1000;
    static constexpr std::uint32_t RTC_TR = 0x58004000;
    static constexpr std::uint32_t RTC_DR = 0x58004004;

    explicit Rtc(const ModelClock& clock) : FClock(clock) {}

    // The calendar shows `time` now and runs on from here.
    void Set(const CalendarTime& time);
    CalendarTime Now() const;

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override {}  // the backup domain keeps running through a system reset

private:
    const ModelClock& FClock;
    std::int64_t FSecondsAtSet = 0;  // seconds since 2000-01-01 00:00:00
    std::uint64_t FSetAtNs = 0;
};

}  // namespace quillmark::sim
