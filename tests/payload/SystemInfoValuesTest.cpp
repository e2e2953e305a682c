// Values of the SYSTEM INFO page decoded from their registers.
#include "SystemInfoValues.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfoValues, RealTimeClockFromBcdRegisters) {
    // 7 March 2021, 09:05:02; the reserved and weekday bits are masked off.
    const RtcDateTime t = DecodeRtc(0xFF090502, 0xFF21E307);
    EXPECT_EQ(t.Year, 2021u);
    EXPECT_EQ(t.Month, 3u);
    EXPECT_EQ(t.Day, 7u);
    EXPECT_EQ(t.Hours, 9u);
    EXPECT_EQ(t.Minutes, 5u);
    EXPECT_EQ(t.Seconds, 2u);

    const RtcDateTime late = DecodeRtc(0x00235959, 0x00991231);
    EXPECT_EQ(late.Year, 2099u);
    EXPECT_EQ(late.Month, 12u);
    EXPECT_EQ(late.Day, 31u);
    EXPECT_EQ(late.Hours, 23u);
    EXPECT_EQ(late.Minutes, 59u);
    EXPECT_EQ(late.Seconds, 59u);
}

TEST(SystemInfoValues, BatteryMillivoltsFromTheLow16Bits) {
    EXPECT_EQ(BatteryMillivolts(3096), 1000u);
    EXPECT_EQ(BatteryMillivolts(12000), 3875u);
    EXPECT_EQ(BatteryMillivolts(0xABCD0000 | 3096), 1000u);
}

TEST(SystemInfoValues, SizesInMegabytesOrKilobytesRoundedUp) {
    EXPECT_TRUE(IsWholeMegabytes(0x00F00000));
    EXPECT_FALSE(IsWholeMegabytes(0x00F00001));
    EXPECT_FALSE(IsWholeMegabytes(0x00080000));
    EXPECT_FALSE(IsWholeMegabytes(0));
    EXPECT_EQ(KilobytesRoundedUp(0x00F00001), 15361u);
    EXPECT_EQ(KilobytesRoundedUp(0x00040000), 256u);
    EXPECT_EQ(KilobytesRoundedUp(1), 1u);
    EXPECT_EQ(KilobytesRoundedUp(0xFFFFFFFF), 0x400000u);  // no wrap-around at the top
}

TEST(SystemInfoValues, ClockInMegahertzOnlyWhenWhole) {
    EXPECT_TRUE(IsWholeMegahertz(280000000));
    EXPECT_FALSE(IsWholeMegahertz(64000001));
}

}  // namespace
