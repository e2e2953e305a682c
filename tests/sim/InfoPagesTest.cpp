// The main list's pages: SYSTEM INFO with its values, the MEMORY VIEWER's region list and
// viewer (layout, paging limits, refresh, fast scroll), and ABOUT, as the user reads them.
#include <gtest/gtest.h>

#include "MenuSession.h"
#include "QuillmarkVersion.h"

namespace quillmark::sim::test {
namespace {

using test::PrintTo;

// The bytes stand in the order in which SYSTEM INFO prints them: Winbond16MB is expected on the
// page as "EF 40 18". OpenPage takes the first one when a test names no chip.
constexpr std::array<std::uint8_t, 3> Macronix1MB = {0xC2, 0x25, 0x34};
constexpr std::array<std::uint8_t, 3> Winbond16MB = {0xEF, 0x40, 0x18};
constexpr std::array<std::uint8_t, 3> Macronix32MB = {0xC2, 0x25, 0x39};

// Main list entries.
enum class Page : unsigned { SystemInfo = 1, MemoryViewer = 2, About = 3 };

class Pages : public testing::Test {
protected:
    // Starts the stock firmware, lets `prepare` set the device up, opens the menu and the page.
    void OpenPage(Page page, const DeviceSetup& setup = {}, std::array<std::uint8_t, 3> jedec_id = Macronix1MB,
                  const std::function<void(Device&)>& prepare = {}) {
        FSession = std::make_unique<MenuSession>(setup, jedec_id);
        if (prepare) prepare(FSession->Model());
        FSession->Open();
        for (unsigned i = 0; i < static_cast<unsigned>(page); ++i) ASSERT_TRUE(FSession->Click(KeyDown));
        ASSERT_TRUE(FSession->Click(KeySelect));
    }
    // The text that starts at (x, y); empty when none does.
    std::string TextAt(unsigned x, unsigned y) {
        for (const auto& line : FSession->Lines())
            if (line.x == x && line.y == y) return line.text;
        return {};
    }
    Device& Model() { return FSession->Model(); }
    std::unique_ptr<MenuSession> FSession;
};

// --- SYSTEM INFO ---

constexpr unsigned ValueX = 120;
constexpr unsigned ClockY = 27, FlashY = 39, RtcY = 51, BatteryY = 63, FirstRowY = 75;

// Replaces the five-bit device size field at bits 16 to 20 of DCR1 and keeps the other bits. A
// value n stands for 2^(n+1) bytes, so 18 gives 524288 bytes, or 512 KB. `devsize` must stay below
// 32, or it would spill into the bits above the field.
void SetFlashSize(Device& device, unsigned devsize) {
    device.FlashController().SetDcr1((device.FlashController().Dcr1() & ~(0x1Fu << 16)) | devsize << 16);
}

class SystemInfo : public Pages {
protected:
    // The values of the eight configuration rows, file systems first, read cell by cell
    // at their place: a lone "-" also reads as "_" three pixels higher.
    std::vector<std::string> RowValues() {
        std::vector<std::string> values;
        for (unsigned row = 0; row < 8; ++row) {
            std::string value = FSession->Read(ValueX, FirstRowY + 12 * row, 33);
            value.erase(value.find_last_not_of(' ') + 1);
            values.push_back(value);
        }
        return values;
    }
    // Lets polls pass until the page has drawn itself again with a new second.
    void WaitForTheNextSecond() {
        const std::string shown = TextAt(ValueX, RtcY);
        for (int i = 0; i < 30 && TextAt(ValueX, RtcY) == shown; ++i) ASSERT_TRUE(FSession->Hold(0, 10));
        ASSERT_NE(TextAt(ValueX, RtcY), shown) << "no redraw within 300 polls";
    }
};

TEST_F(SystemInfo, ShowsTheLabelsAtTheirPlaces) {
    OpenPage(Page::SystemInfo);
    const std::vector<std::pair<unsigned, std::string>> labels = {
        {9, "SYSTEM INFO"},     {27, "SYSTEM CLOCK"},  {39, "SPI FLASH"},     {51, "REAL-TIME CLOCK"},
        {63, "BATTERY"},        {75, "FILE SYSTEM 1"}, {87, "FILE SYSTEM 2"}, {99, "FILE SYSTEM 3"},
        {111, "FILE SYSTEM 4"}, {123, "FIRMWARE 1"},   {135, "FIRMWARE 2"},   {147, "FIRMWARE 3"},
        {159, "FIRMWARE 4"}};
    for (const auto& [y, label] : labels) EXPECT_EQ(TextAt(6, y), label) << "y = " << y;
    EXPECT_EQ(RowValues(), std::vector<std::string>(8, "-")) << "all rows empty";
}

TEST_F(SystemInfo, ShowsTheConfiguredRows) {
    DeviceSetup setup;
    setup.rows.FileSystems[0] = FileSystemRow{0x90100000, 0x00F00000};
    setup.rows.FileSystems[1] = FileSystemRow{0x08100000, 0x00F00001};
    setup.rows.FileSystems[3] = FileSystemRow{0x90000000, 0x400};
    setup.rows.Firmwares[0] = FirmwareRow{0x08020000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"};  // 30 characters
    setup.rows.Firmwares[2] = FirmwareRow{0x08030000, ""};                                // no name
    OpenPage(Page::SystemInfo, setup);
    EXPECT_EQ(RowValues(), (std::vector<std::string>{"90100000 # 15 MB", "08100000 # 15361 KB", "-", "90000000 # 1 KB",
                                                     "08020000 # ABCDEFGHIJKLMNOPQRSTU", "-", "08030000 # ?", "-"}));
}

struct InfoCase {
    const char* name;
    std::uint32_t coreClock;
    std::array<std::uint8_t, 3> jedecId;
    unsigned devsize;  // 0: as the flash probe set it
    CalendarTime time;
    std::uint16_t adc;
    bool pe7;  // the level on the pin
    const char* clockText;
    const char* flashText;
    const char* timeText;
    const char* batteryText;  // once a conversion has been read
};

// Inherits the page helpers from SystemInfo and takes one InfoCase per run. Each case fills all
// fields at once, so a single frame covers the clock, flash, time and battery rows together.
class SystemInfoValues : public SystemInfo, public testing::WithParamInterface<InfoCase> {};

TEST_P(SystemInfoValues, ShowsClockFlashTimeAndBattery) {
    const InfoCase& c = GetParam();
    OpenPage(Page::SystemInfo, {}, c.jedecId, [&](Device& device) {
        device.Write32(stock::CoreClockWord, c.coreClock);
        if (c.devsize) SetFlashSize(device, c.devsize);
        device.RealTimeClock().Set(c.time);
        device.BatteryAdc().SetReading(c.adc);
        // The charger drives PE7; its output latch holds the opposite level, which only a
        // read of the wrong register would show.
        Gpio& gpio = device.GpioPorts();
        gpio.SetExternalLevel('E', Gpio::ChargingPin, c.pe7);
        gpio.SetOutput('E', (gpio.Output('E') & ~0x80u) | (c.pe7 ? 0 : 0x80u));
    });
    EXPECT_EQ(TextAt(ValueX, ClockY), c.clockText);
    EXPECT_EQ(TextAt(ValueX, FlashY), c.flashText);
    EXPECT_EQ(TextAt(ValueX, RtcY), c.timeText);

    WaitForTheNextSecond();
    EXPECT_EQ(TextAt(ValueX, BatteryY), c.batteryText);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemInfoValues,
                         testing::Values(InfoCase{"WholeMegahertzAnd16MB",
                                                  280000000,
                                                  Winbond16MB,
                                                  0,
                                                  {2021, 3, 7, 9, 5, 2},
                                                  3096,
                                                  true,
                                                  "280 MHZ",
                                                  "EF 40 18 # 16 MB",
                                                  "2021/03/07 09:05:02",
                                                  "1.000 V # NOT CHARGING"},
                                         InfoCase{"OddHertzAnd512KB",
                                                  64000001,
                                                  Macronix1MB,
                                                  18,
                                                  {2099, 12, 31, 23, 59, 58},
                                                  12000,
                                                  false,
                                                  "64000001 HZ",
                                                  "C2 25 34 # 512 KB",
                                                  "2099/12/31 23:59:58",
                                                  "3.875 V # CHARGING"}),
                         testing::PrintToStringParamName());

TEST_F(SystemInfo, RedrawsOncePerSecondWithTheClockRunning) {
    OpenPage(Page::SystemInfo, {}, Macronix1MB, [](Device& device) {
        device.RealTimeClock().Set({2021, 3, 7, 9, 5, 2});
    });
    EXPECT_EQ(TextAt(ValueX, RtcY), "2021/03/07 09:05:02");
    const unsigned reloads = Model().Display().Reloads();
    ASSERT_TRUE(FSession->Hold(0, 50));
    EXPECT_EQ(Model().Display().Reloads(), reloads) << "no new frame within the second";
    WaitForTheNextSecond();
    EXPECT_EQ(TextAt(ValueX, RtcY), "2021/03/07 09:05:03");
    ASSERT_TRUE(FSession->Click(KeyBack));
    EXPECT_EQ(FSession->Read(8, 38, 13), "> SYSTEM INFO") << "back on the main list";
}

// --- MEMORY VIEWER: the region list ---

constexpr unsigned ListRowY0 = 26;

class MemoryRegions : public Pages {
protected:
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& line : FSession->Lines())
            if (line.y >= ListRowY0) names.push_back(line.x == 8 ? line.text.substr(2) : line.text);
        return names;
    }
};

const std::vector<std::string> AlwaysListed = {"00000000 - ITCM RAM",
                                               "08000000 - FLASH BANK 1",
                                               "08020000 - FLASH BANK 1 (+ 128 KB)",
                                               "08100000 - FLASH BANK 2",
                                               "08120000 - FLASH BANK 2 (+ 128 KB)",
                                               "20000000 - DTCM RAM",
                                               "24000000 - AXI SRAM",
                                               "30000000 - AHB SRAM",
                                               "38000000 - SRD SRAM",
                                               "90000000 - SPI FLASH"};

// Takes the list by value, so the shared AlwaysListed stays unchanged when entries are added.
std::vector<std::string> Plus(std::vector<std::string> entries, std::initializer_list<std::string> more) {
    entries.insert(entries.end(), more);
    return entries;
}

TEST_F(MemoryRegions, ListTheExtraFlashEntriesTheChipIsLargeEnoughFor) {
    const struct {
        std::array<std::uint8_t, 3> jedecId;
        unsigned devsize;
        std::vector<std::string> entries;
    } cases[] = {
        {Macronix1MB, 18, AlwaysListed},  // 512 KB
        {Macronix1MB, 0, AlwaysListed},
        {Winbond16MB, 0, Plus(AlwaysListed, {"90100000 - SPI FLASH (+ 1 MB)"})},
        {Macronix32MB, 0, Plus(AlwaysListed, {"90100000 - SPI FLASH (+ 1 MB)", "91000000 - SPI FLASH (+ 16MB)"})},
    };
    for (const auto& c : cases) {
        DeviceSetup setup;
        setup.externalFlashSize = 0x2000000;
        OpenPage(Page::MemoryViewer, setup, c.jedecId, [&](Device& device) {
            if (c.devsize) SetFlashSize(device, c.devsize);
        });
        EXPECT_EQ(TextAt(20, 8), "MEMORY VIEWER");
        EXPECT_EQ(Entries(), c.entries) << "JEDEC capacity " << unsigned{c.jedecId[2]};
    }
}

// --- MEMORY VIEWER: the viewer ---

constexpr unsigned LineY0 = 27, LineStep = 10, Lines = 20;
// Characters are 6 pixels wide. Eight address digits and two blanks take 60 pixels, from 6 to 66;
// the 29 characters of ten hex bytes and two blanks take 186 more, up to 252.
constexpr unsigned AddressX = 6, HexX = 66, CharsX = 252;

// `end` is exclusive, and `start` is the lowest address paging can reach, not always the one the
// viewer opens at. A page holds 20 lines of 10 bytes, so the last page begins at end - 200.
struct Region {
    unsigned entry;  // in the region list
    std::uint32_t start, end;
};
constexpr Region Itcm{0, 0x00000000, 0x00010000};
constexpr Region Bank1Plus128K{2, 0x08000000, 0x08040000};  // opens at 0x08020000

class Viewer : public Pages {
protected:
    void OpenViewer(const Region& region, const std::function<void(Device&)>& prepare = {}) {
        OpenPage(Page::MemoryViewer, {}, Macronix1MB, prepare);
        for (unsigned i = 0; i < region.entry; ++i) ASSERT_TRUE(FSession->Click(KeyDown));
        ASSERT_TRUE(FSession->Click(KeySelect));
        ASSERT_EQ(TextAt(6, 9), "MEMORY VIEWER");
    }
    // The address of the first line shown.
    std::uint32_t Shown() {
        return static_cast<std::uint32_t>(std::stoul(FSession->Read(AddressX, LineY0, 8), nullptr, 16));
    }
    // Clicks `key` `times` times; the test ends at the first click that leaves the viewer.
    void Press(std::uint16_t key, unsigned times = 1) {
        for (unsigned i = 0; i < times; ++i) ASSERT_TRUE(FSession->Click(key));
    }
};

TEST_F(Viewer, ShowsTwentyLinesOfAddressHexAndCharacters) {
    OpenViewer(Itcm, [](Device& device) {
        std::vector<std::uint8_t> bytes(200);
        for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
        const std::uint8_t odd[] = {0x7F, 0x80, 0x1F, 0x20, 0x0A, 0xFF};
        std::copy(std::begin(odd), std::end(odd), bytes.begin() + 10);
        device.WriteBytes(0x00000000, bytes);
    });
    EXPECT_EQ(FSession->Read(AddressX, LineY0, 8), "00000000");
    EXPECT_EQ(FSession->Read(HexX, LineY0, 29), "41 42 43 44 45 46 47 48 49 4A");
    EXPECT_EQ(FSession->Read(CharsX, LineY0, 10), "ABCDEFGHIJ");
    EXPECT_EQ(FSession->Read(HexX, LineY0 + LineStep, 17), "7F 80 1F 20 0A FF");
    EXPECT_EQ(FSession->Read(CharsX, LineY0 + LineStep, 6), "\x7F.. ..") << "0x7F has its glyph; 0x80 and 0x1F do not";
    const unsigned last = LineY0 + LineStep * (Lines - 1);
    EXPECT_EQ(FSession->Read(AddressX, last, 8), "000000BE");
    EXPECT_EQ(FSession->Read(CharsX, last, 10), "IJKLMNOPQR");
}

TEST_F(Viewer, PagesBy200AndBy4KBWithoutLeavingTheRegion) {
    OpenViewer(Bank1Plus128K);
    const std::uint32_t start = Bank1Plus128K.start, last = Bank1Plus128K.end - 200;
    EXPECT_EQ(Shown(), 0x08020000u);
    Press(KeyUp);
    EXPECT_EQ(Shown(), 0x08020000u - 200);
    Press(KeyDown);
    // 31 steps of 4 KB lead from offset 0x20000 to 0x1000. Twenty pages up then take off 4000 of
    // those 4096 bytes and leave 96, less than a page, so that the next step has to stop at the
    // start.
    Press(KeyLeft, 31);
    EXPECT_EQ(Shown(), start + 0x1000);
    Press(KeyUp, 20);
    EXPECT_EQ(Shown(), start + 96);
    Press(KeyUp);
    EXPECT_EQ(Shown(), start) << "less than a page above: to the start";

    const unsigned reloads = Model().Display().Reloads();
    Press(KeyUp);
    Press(KeyLeft);
    EXPECT_EQ(Shown(), start);
    EXPECT_EQ(Model().Display().Reloads(), reloads) << "nothing to do at the start: no redraw";

    // 63 steps reach offset 0x3F000. The last page begins at 0x3FF38, only 3896 bytes further, so
    // another 4 KB step has to be shortened.
    Press(KeyRight, 63);
    EXPECT_EQ(Shown(), start + 63 * 0x1000);
    Press(KeyRight);
    EXPECT_EQ(Shown(), last) << "less than 4 KB before the last page: to the last page";
    Press(KeyUp);
    Press(KeyDown);
    EXPECT_EQ(Shown(), last);
    Press(KeyDown);
    EXPECT_EQ(Shown(), last);
}

TEST_F(Viewer, ReachesTheLastPageOfItcm) {
    OpenViewer(Itcm);
    Press(KeyRight, 15);
    Press(KeyDown, 19);
    EXPECT_EQ(Shown(), 0x0000FED8u);
    Press(KeyDown);
    EXPECT_EQ(Shown(), 0x0000FF38u) << "96 bytes before the last page: to the last page";
    EXPECT_EQ(FSession->Read(AddressX, LineY0 + LineStep * (Lines - 1), 8), "0000FFF6");
}

TEST_F(Viewer, WithSelectHeldStepsAtEveryPollWithoutTheDelay) {
    OpenViewer(Itcm);
    Model().Stock().ClearCalls();
    // SELECT and DOWN held for five poll periods: every poll that reads them steps a page
    // without waiting. Only the poll after the pause, which reads no button, waits;
    // releasing DOWN steps once more.
    ASSERT_TRUE(FSession->Hold(KeySelect | KeyDown, 5));
    ASSERT_TRUE(FSession->Hold(KeySelect, 1));
    EXPECT_EQ(Model().Stock().CallsOf(stock::Delay).size(), 1u);
    EXPECT_GE(Shown(), 6 * 200u);
    EXPECT_EQ(Shown() % 200, 0u);

    // 4 KB steps up to the last page, and no further.
    ASSERT_TRUE(FSession->Hold(KeySelect | KeyRight, 20));
    ASSERT_TRUE(FSession->Hold(KeySelect, 1));
    EXPECT_EQ(Shown(), 0x0000FF38u);

    // There nothing is drawn, so the polls are quick: a state holds for its period of model
    // time, however many polls read it.
    Model().Stock().ClearCalls();
    ASSERT_TRUE(FSession->Hold(KeySelect | KeyDown, 1));
    EXPECT_GT(Model().Stock().CallsOf(stock::Service).size(), 100u);
    EXPECT_EQ(Shown(), 0x0000FF38u);
}

TEST_F(Viewer, ReadsTheBytesAgainOnlyWhileRefreshIsHeld) {
    OpenViewer(Itcm, [](Device& device) { device.WriteBytes(0, std::vector<std::uint8_t>(10, 'a')); });
    Model().WriteBytes(0, std::vector<std::uint8_t>(10, 'b'));
    ASSERT_TRUE(FSession->Hold(0, 3));
    EXPECT_EQ(FSession->Read(CharsX, LineY0, 10), "aaaaaaaaaa");
    ASSERT_TRUE(FSession->Hold(KeyRefresh, 2));
    EXPECT_EQ(FSession->Read(CharsX, LineY0, 10), "bbbbbbbbbb");
}

TEST_F(Viewer, BackReturnsToTheRegionList) {
    OpenViewer(Bank1Plus128K);
    Press(KeyBack);
    EXPECT_EQ(TextAt(20, 8), "MEMORY VIEWER");
    EXPECT_EQ(FSession->Read(8, ListRowY0 + 2 * 12, 10), "> 08020000");
}

// --- Poll timing ---

TEST_F(Pages, EachScreenCallsTheServiceAndDelayRoutinesOncePerPollInItsOrder) {
    const auto expect_polls = [this](const std::string& order, const char* screen) {
        Model().Stock().Polls().ClearPolls();
        ASSERT_TRUE(FSession->Hold(0, 4));
        const std::vector<std::string>& polls = Model().Stock().Polls().Polls();
        ASSERT_GE(polls.size(), 3u) << screen;
        EXPECT_EQ(polls, std::vector<std::string>(polls.size(), order)) << screen;
    };
    FSession = std::make_unique<MenuSession>();
    FSession->Open();
    expect_polls("SD", "main list: service, then delay");
    for (const auto& [page, order, screen] :
         {std::tuple{Page::SystemInfo, "DS", "SYSTEM INFO"}, std::tuple{Page::MemoryViewer, "SD", "region list"},
          std::tuple{Page::About, "DS", "ABOUT"}}) {
        OpenPage(page);
        expect_polls(order, screen);
    }
    OpenPage(Page::MemoryViewer);
    ASSERT_TRUE(FSession->Click(KeySelect));
    expect_polls("DS", "viewer");
}

// --- ABOUT ---

TEST_F(Pages, AboutShowsTheVersionAndTheContactLines) {
    OpenPage(Page::About);
    EXPECT_EQ(TextAt(6, 9), "ABOUT");
    EXPECT_EQ(FSession->Read(6, 27, 14), "VERSION  " QUILLMARK_VERSION_TEXT);
    EXPECT_EQ(FSession->Read(6, 45, 9), "AUTHOR   ");
    EXPECT_EQ(FSession->Read(6, 63, 9), "E-MAIL   ");
    EXPECT_EQ(FSession->Read(6, 81, 9), "WEBSITE  ");
    for (const unsigned y : {45u, 63u, 81u}) EXPECT_NE(FSession->Read(60, y, 1), " ") << "a value behind the label";
    ASSERT_TRUE(FSession->Hold(KeyBack, 5));
    EXPECT_EQ(TextAt(6, 9), "ABOUT") << "held BACK does nothing until released";
    ASSERT_TRUE(FSession->Click(KeyBack));
    EXPECT_EQ(FSession->Read(8, ListRowY0 + 3 * 12, 7), "> ABOUT");
}

}  // namespace
}  // namespace quillmark::sim::test
