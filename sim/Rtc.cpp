#include "Rtc.h"

#include <chrono>

#include "Error.h"

namespace quillmark::sim {

namespace {
using namespace std::chrono;

constexpr sys_days Epoch = sys_days{year{2000} / January / 1};

// One decimal digit per four bits, for values 0 to 99: 59 becomes 0x59.
std::uint32_t Bcd(int value) { return static_cast<std::uint32_t>(value / 10 << 4 | value % 10); }
}  // namespace

void Rtc::Set(const CalendarTime& time) {
    // The calendar holds two-digit years of this century.
    const year_month_day date{year{time.year}, month{unsigned(time.month)}, std::chrono::day{unsigned(time.day)}};
    if (time.year < 2000 || time.year > 2099 || !date.ok() || time.hour < 0 || time.hour > 23 || time.minute < 0 ||
        time.minute > 59 || time.second < 0 || time.second > 59)
        throw Error("the real-time clock cannot hold that date and time");
    const sys_days day = sys_days{year{time.year} / month{unsigned(time.month)} / std::chrono::day{unsigned(time.day)}};
    FSecondsAtSet = (day - Epoch).count() * 86400ll + time.hour * 3600 + time.minute * 60 + time.second;
    FSetAtNs = FClock.NowNs();
}

CalendarTime Rtc::Now() const {
    const std::int64_t seconds = FSecondsAtSet + static_cast<std::int64_t>((FClock.NowNs() - FSetAtNs) / 1'000'000'000);
    const sys_days day = Epoch + days{seconds / 86400};
    const year_month_day date{day};
    const std::int64_t in_day = seconds % 86400;
    return {int(date.year()),   int(unsigned(date.month())), int(unsigned(date.day())),
            int(in_day / 3600), int(in_day / 60 % 60),       int(in_day % 60)};
}

std::uint32_t Rtc::Read(std::uint32_t offset) {
    const CalendarTime now = Now();
    switch (offset + Base) {
        case RTC_TR:
            return Bcd(now.hour) << 16 | Bcd(now.minute) << 8 | Bcd(now.second);
        case RTC_DR: {
            const unsigned weekday =
                year_month_weekday{sys_days{year{now.year} / month{unsigned(now.month)} / day{unsigned(now.day)}}}
                    .weekday()
                    .iso_encoding();  // Monday 1 .. Sunday 7, as the RTC counts
            return Bcd(now.year % 100) << 16 | weekday << 13 | Bcd(now.month) << 8 | Bcd(now.day);
        }
        default:
            ThrowUnmodelledRegister("RTC", Base + offset, false);
    }
}

// Software cannot change the clock through its registers; Set is the way to do it.
void Rtc::Write(std::uint32_t offset, std::uint32_t) { ThrowUnmodelledRegister("RTC", Base + offset, true); }

}  // namespace quillmark::sim
