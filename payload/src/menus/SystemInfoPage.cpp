#include "Buttons.h"
#include "DeviceMemory.h"
#include "Display.h"
#include "FlashHooks.h"
#include "MenuConfig.h"
#include "MenuScreen.h"
#include "Pages.h"
#include "StockFirmware.h"
#include "SystemInfoValues.h"

namespace {

constexpr uint32_t kLabelX = 6;
constexpr uint32_t kValueX = 120;
constexpr uint32_t kLabelSize = 20;
constexpr uint32_t kValueSize = 50;
// With 8 address digits and " # " in front, 21 characters make a text of 32, which fits
// kValueSize.
constexpr uint32_t kShownNameLength = 21;

// Writing back a command bit that reads as 1 would issue that command again, so these bits are
// cleared before ADSTART is added.
constexpr uint32_t kAdcCommandBits = 0x7FFFFFC0;  // ADC2_CR without the bits that start commands

void DrawLine(uint32_t y, const char* label, const char* value) {
    DrawText(kLabelX, y, label);
    DrawText(kValueX, y, value);
}

void DrawClock(char* value) {
    const uint32_t hertz = stock::CoreClockHz();
    const bool mega = IsWholeMegahertz(hertz);
    Format(value, kValueSize, "%u %sHZ", mega ? hertz / 1000000 : hertz, mega ? "M" : "");
    DrawLine(27, "SYSTEM CLOCK", value);
}

void DrawSpiFlash(char* value) {
    const auto kilobytes = static_cast<uint32_t>(ExternalFlashSize() >> 10);
    const uint8_t* id = ProbedFlashInfo().JedecId;
    const bool mega = kilobytes >= 1024;
    Format(value, kValueSize, "%02X %02X %02X # %u %s", id[0], id[1], id[2], mega ? kilobytes >> 10 : kilobytes,
           mega ? "MB" : "KB");
    DrawLine(39, "SPI FLASH", value);
}

void DrawClockTime(char* value, const RtcDateTime& now) {
    // The fields are the format's arguments in order, so they go to it as they lie.
    static_assert(sizeof(RtcDateTime) == 6 * sizeof(uint32_t));
    stock::PrintWords(value, kValueSize, "%04u/%02u/%02u %02u:%02u:%02u", &now.Year);
    DrawLine(51, "REAL-TIME CLOCK", value);
}

void DrawBattery(char* value, uint32_t millivolts) {
    // PE7 reads 0 while the battery is charging.
    const bool charging = (Reg32(GPIOE_IDR) & GPIO_PIN7) == 0;
    Format(value, kValueSize, "%u.%03u V # %s", millivolts / 1000, millivolts % 1000,
           charging ? "CHARGING" : "NOT CHARGING");
    DrawLine(63, "BATTERY", value);
}

void DrawFileSystemRow(char* value, int row) {
    const uint32_t addr = MenuConfig.FileSystems[row].Addr;
    const uint32_t size = MenuConfig.FileSystems[row].Size;
    char label[kLabelSize];
    Format(label, kLabelSize, "FILE SYSTEM %u", row + 1);
    if (addr == 0) {
        DrawLine(75 + 12 * row, label, "-");
        return;
    }
    const bool mega = IsWholeMegabytes(size);
    Format(value, kValueSize, "%08X # %u %s", addr, mega ? size >> 20 : KilobytesRoundedUp(size), mega ? "MB" : "KB");
    DrawLine(75 + 12 * row, label, value);
}

// The row's name cut to 21 characters, or "?" without a name in internal flash.
void CopyShownName(uint32_t nameAddr, char (&name)[kShownNameLength + 1]) {
    const char* text = reinterpret_cast<const char*>(nameAddr);
    uint32_t length = 0;
    if (IsInternalFlash(nameAddr)) {
        for (; length < kShownNameLength && text[length] != '\0'; ++length) name[length] = text[length];
    }
    if (length == 0) name[length++] = '?';
    name[length] = '\0';
}

void DrawFirmwareRow(char* value, int row) {
    const uint32_t addr = MenuConfig.Firmwares[row].Addr;
    char label[kLabelSize];
    Format(label, kLabelSize, "FIRMWARE %u ", row + 1);
    if (addr == 0) {
        DrawLine(123 + 12 * row, label, "-");
        return;
    }
    char name[kShownNameLength + 1];
    CopyShownName(MenuConfig.Firmwares[row].NameAddr, name);
    Format(value, kValueSize, "%08X # %s", addr, name);
    DrawLine(123 + 12 * row, label, value);
}

void DrawSystemInfo(const RtcDateTime& now, uint32_t millivolts) {
    BeginPage("SYSTEM INFO");
    char value[kValueSize];
    DrawClock(value);
    DrawSpiFlash(value);
    DrawClockTime(value, now);
    DrawBattery(value, millivolts);
    for (int row = 0; row < kMenuConfigRows; ++row) {
        DrawFileSystemRow(value, row);
        DrawFirmwareRow(value, row);
    }
}

RtcDateTime ReadRealTimeClock() {
    // The time register first: reading it locks the date register until that is read.
    const uint32_t time = Reg32(RTC_TR);
    const uint32_t date = Reg32(RTC_DR);
    return DecodeRtc(time, date);
}

// Takes a finished battery conversion and starts the next one; nothing while one is running.
void TakeBatteryReading(uint32_t& millivolts) {
    if (Reg32(ADC2_CR) & ADC2_CR_ADSTART) return;
    millivolts = BatteryMillivolts(Reg32(ADC2_DR));
    Reg32(ADC2_CR) = (Reg32(ADC2_CR) & kAdcCommandBits) | ADC2_CR_ADSTART;
}

}  // namespace

void ShowSystemInfo(const ListActionArgs*) {
    bool redraw = true;
    uint32_t lastSeconds = 0xFF;
    uint32_t millivolts = 0;
    uint32_t previous = 0;
    bool leave = false;
    do {
        const uint32_t buttons = ReadButtons();
        if (Released(previous, buttons) & KEY_BACK) leave = true;
        previous = buttons;

        const RtcDateTime now = ReadRealTimeClock();
        if (now.Seconds != lastSeconds) {
            redraw = true;
            lastSeconds = now.Seconds;
        }
        TakeBatteryReading(millivolts);
        if (redraw) {
            DrawSystemInfo(now, millivolts);
            Present(true);
            redraw = false;
        }
        WaitThenService();
    } while (!leave);
}
