// The homebrew menu over the running stock firmware: the trigger, what a menu run changes
// and gives back, and how it programs and draws the 8-bit screen.
#include <gtest/gtest.h>

#include <set>

#include "MenuSession.h"

namespace quillmark::sim::test {
namespace {

constexpr std::uint32_t MenuBufferA = stock::FrameBuffer2;  // while the stock frame shows buffer 1
// 0x12C00 is 320 * 240, one byte a pixel. The stock frame takes two bytes a pixel, so one stock
// buffer has room for both menu buffers.
constexpr std::uint32_t MenuBufferB = stock::FrameBuffer2 + 0x12C00;
constexpr std::uint32_t StockEnables[3] = {0x01000440, 0x00200000, 0x00000010};
constexpr std::uint32_t Pe3 = 1u << 3;

bool IsWriteTo(const Device::RegisterAccess& access, std::uint32_t address) {
    return access.write && access.address == address;
}

// --- Trigger ---

TEST(MenuTrigger, OpensOnNoButtonAfterTheCombinationNotBefore) {
    MenuSession session;
    Device& device = session.Model();
    device.Keys().Hold(0, 1, true);
    for (const std::uint32_t word : {0x51u, 0x11u, 0x01u}) {
        EXPECT_EQ(session.Stock().PassMenuTrigger(word).stop, RunResult::Stop::Returned) << Hex32(word);
        EXPECT_TRUE(device.Stock().CallsOf(stock::Delay).empty()) << "no menu after " << Hex32(word);
    }
    EXPECT_EQ(session.Stock().PassMenuTrigger(0).stop, RunResult::Stop::Paused);

    const auto services = device.Stock().CallsOf(stock::Service);
    ASSERT_GE(services.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(services[i].lr, (stock::MenuTriggerSite + 4) | 1) << "continues into the service routine";
}

TEST(MenuTrigger, MoreButtonsThanTheCombinationDoNotArmButKeepItArmed) {
    MenuSession session;
    Device& device = session.Model();
    device.Keys().Hold(0, 1, true);
    // 0x53 is 0x51 with one more button. On its own it must not arm, so the release after it
    // returns. Following a real 0x51 it must not disarm, so the last release opens the menu.
    EXPECT_EQ(session.Stock().PassMenuTrigger(0x53).stop, RunResult::Stop::Returned);
    EXPECT_EQ(session.Stock().PassMenuTrigger(0).stop, RunResult::Stop::Returned);
    EXPECT_EQ(session.Stock().PassMenuTrigger(0x51).stop, RunResult::Stop::Returned);
    EXPECT_EQ(session.Stock().PassMenuTrigger(0x53).stop, RunResult::Stop::Returned);
    EXPECT_EQ(session.Stock().PassMenuTrigger(0).stop, RunResult::Stop::Paused);
}

// --- What a menu run changes and gives back ---

void PaintStockFrames(Device& device) {
    // The patterns differ, so 0x3C found in buffer 2 later can only have come from buffer 1.
    device.WriteBytes(stock::FrameBuffer1, std::vector<std::uint8_t>(stock::FrameBufferSize, 0x3C));
    device.WriteBytes(stock::FrameBuffer2, std::vector<std::uint8_t>(stock::FrameBufferSize, 0xC3));
}

TEST(MenuRun, SilencesInterruptsAndPe3AndGivesEverythingBackOnLeaving) {
    MenuSession session;
    Device& device = session.Model();
    PaintStockFrames(device);
    session.Open();
    for (unsigned word = 0; word < 3; ++word) EXPECT_EQ(device.SystemControlSpace().InterruptEnables(word), 0u);
    EXPECT_FALSE(device.GpioPorts().Output('E') & Pe3);
    EXPECT_EQ(device.Reg(UC_ARM_REG_PRIMASK), 0u) << "PRIMASK is left alone";

    ASSERT_FALSE(session.Click(KeyBack)) << "BACK on the main list ends the menu run";

    for (unsigned word = 0; word < 3; ++word)
        EXPECT_EQ(device.SystemControlSpace().InterruptEnables(word), StockEnables[word]);
    EXPECT_TRUE(device.GpioPorts().Output('E') & Pe3);
    Ltdc& ltdc = device.Display();
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBAR), stock::FrameBuffer1);
    EXPECT_EQ(ltdc.Active(0, Ltdc::PFCR) & 7, 2u);
    // A stock line is 320 pixels of two bytes. These 640 bytes are the pitch in the upper half
    // and, plus 7, the line length in the lower half.
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBLR) & 0x1FFF1FFF, (640u << 16) | 647);
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBLNR) & 0x7FF, 240u);
    EXPECT_EQ(ltdc.Active(0, Ltdc::CR) & 0x11, 0x01u) << "layer 1 on, look-up table off";
    EXPECT_EQ(ltdc.Active(1, Ltdc::CR) & 1, 1u) << "layer 2 on again";
    EXPECT_EQ(device.ReadMemoryBehindCache(stock::FrameBuffer2, stock::FrameBufferSize),
              std::vector<std::uint8_t>(stock::FrameBufferSize, 0x3C))
        << "the off-screen stock buffer holds a copy of the frame on screen, in memory, where the display "
           "controller reads it when the stock firmware shows that buffer";
}

TEST(MenuRun, KeepsDisabledInterruptsAndALowPe3AsTheyWere) {
    MenuSession session;
    Device& device = session.Model();
    device.SystemControlSpace().SetInterruptEnables(1, 0);
    device.GpioPorts().SetOutput('E', 0);
    // A write that sets the pin to the level it already has would not show in the port's value.
    // The accesses themselves are therefore recorded, from before the menu opens until it is left.
    device.TraceRegisterAccesses(true);
    session.Open();
    ASSERT_FALSE(session.Click(KeyBack));

    EXPECT_EQ(device.SystemControlSpace().InterruptEnables(0), StockEnables[0]);
    EXPECT_EQ(device.SystemControlSpace().InterruptEnables(1), 0u);
    EXPECT_EQ(device.GpioPorts().Output('E'), 0u);
    for (const auto& access : device.RegisterAccesses())
        EXPECT_FALSE(IsWriteTo(access, Gpio::GPIOE_BSRR)) << "PE3 neither lowered nor raised";
}

TEST(MenuRun, ASecondRunDrawsIntoWhicheverStockBufferIsOffScreen) {
    MenuSession session;
    Device& device = session.Model();
    session.Open();
    EXPECT_TRUE(device.Display().Active(0, Ltdc::CFBAR) == MenuBufferA ||
                device.Display().Active(0, Ltdc::CFBAR) == MenuBufferB);
    ASSERT_FALSE(session.Click(KeyBack));

    // The stock firmware has flipped its buffers since.
    device.Display().SetLayer(0, Ltdc::CFBAR, stock::FrameBuffer2);
    // Buffer 2 is on screen now, so this run has to take both its buffers from buffer 1. Reusing
    // the addresses of the first run would draw over the visible frame.
    session.Open();
    const std::uint32_t shown = device.Display().Active(0, Ltdc::CFBAR);
    EXPECT_TRUE(shown == stock::FrameBuffer1 || shown == stock::FrameBuffer1 + 0x12C00) << Hex32(shown);
    ASSERT_FALSE(session.Click(KeyBack));
    EXPECT_EQ(device.Display().Active(0, Ltdc::CFBAR), stock::FrameBuffer2);
}

TEST(MenuRun, AnUnknownStockBufferEndsTheRunBeforeAnythingIsShown) {
    MenuSession session;
    Device& device = session.Model();
    PaintStockFrames(device);
    // This address is neither stock buffer, so there is no telling which one is off screen. The
    // run must return with the layer, the interrupts, PE3 and the start of buffer 2 as they were.
    device.Display().SetLayer(0, Ltdc::CFBAR, 0x24000000);
    device.Keys().Hold(0, 1, true);

    EXPECT_EQ(session.Stock().OpenMenu().stop, RunResult::Stop::Returned);

    EXPECT_TRUE(device.Stock().CallsOf(stock::Delay).empty());
    EXPECT_EQ(device.Display().Active(0, Ltdc::CFBAR), 0x24000000u);
    EXPECT_EQ(device.Display().Active(0, Ltdc::PFCR) & 7, 2u);
    EXPECT_EQ(device.ReadBytes(stock::FrameBuffer2, 16), std::vector<std::uint8_t>(16, 0xC3));
    for (unsigned word = 0; word < 3; ++word)
        EXPECT_EQ(device.SystemControlSpace().InterruptEnables(word), StockEnables[word]);
    EXPECT_TRUE(device.GpioPorts().Output('E') & Pe3);
}

// --- The 8-bit screen ---

TEST(MenuScreen, Layer1IsAnEightBitScreenWithItsColourTableAndLayer2Off) {
    MenuSession session;
    session.Open();
    Ltdc& ltdc = session.Model().Display();
    EXPECT_EQ(ltdc.Active(0, Ltdc::PFCR) & 7, 5u);
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBLR) & 0x1FFF1FFF, (320u << 16) | 327);
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBLNR) & 0x7FF, 240u);
    EXPECT_EQ(ltdc.Active(0, Ltdc::WHPCR) & 0x0FFF0FFF, (0x1Du + 320) << 16 | 0x1E);
    EXPECT_EQ(ltdc.Active(0, Ltdc::WVPCR) & 0x07FF07FF, (0x03u + 240) << 16 | 0x04);
    // Bit 0 enables the layer and bit 4 its look-up table, which the 8-bit pixels need to become
    // colours.
    EXPECT_EQ(ltdc.Active(0, Ltdc::CR) & 0x11, 0x11u);
    EXPECT_EQ(ltdc.Active(1, Ltdc::CR) & 1, 0u);
    EXPECT_EQ(ltdc.ClutEntry(0, 0xFE), 0x000000u);
    EXPECT_EQ(ltdc.ClutEntry(0, 0xFF), 0xFFFFFFu);
    EXPECT_EQ(ltdc.ClutEntry(0, 0xFD), 0xFF0000u);
    EXPECT_EQ(ltdc.ClutEntry(0, 0xFC), 0xFF0080u);
}

TEST(MenuScreen, EachPresentShowsTheOtherBufferAndDrawsIntoTheOneNotShown) {
    MenuSession session;
    session.Open();
    Ltdc& ltdc = session.Model().Display();
    // Opening the menu presents one buffer, the first step the other, and the second step the
    // first again. The set comparison accepts either of the two as the starting one.
    const std::uint32_t first = ltdc.Active(0, Ltdc::CFBAR);
    ASSERT_TRUE(session.Click(KeyDown));
    const std::uint32_t second = ltdc.Active(0, Ltdc::CFBAR);
    ASSERT_TRUE(session.Click(KeyDown));
    EXPECT_NE(first, second);
    EXPECT_EQ((std::set<std::uint32_t>{first, second}), (std::set<std::uint32_t>{MenuBufferA, MenuBufferB}));
    EXPECT_EQ(ltdc.Active(0, Ltdc::CFBAR), first);
}

// Fields of the payload's current LayerContext, a test's way to break a present.
constexpr std::uint32_t DrawBufferField = 4, CleanCacheField = 41;  // offsets within the record
// The symbol holds a pointer to the record in use, so its value is read from the device and the
// field offsets are added to that, not to the symbol's address.
std::uint32_t CurrentContext(Device& device) { return device.Read32(PayloadSymbol("CurrentLayerContext")); }

TEST(MenuScreen, APresentWithoutItsCacheCleanShowsStalePixels) {
    MenuSession session;
    session.Open();
    ASSERT_TRUE(session.Click(KeyDown));
    ASSERT_EQ(session.Read(8, 38, 13), "> SYSTEM INFO");

    // The same step with the current context's clean switched off: the list just drawn
    // stays in the data cache, and the screen shows what memory held of that buffer.
    Device& device = session.Model();
    // The opening frame, with the cursor on LAUNCHER, went to one buffer and the SYSTEM INFO frame
    // to the other. The next step draws into the first buffer again, but the new pixels stay in
    // the cache, so the controller still finds the LAUNCHER frame in memory.
    device.WriteBytes(CurrentContext(device) + CleanCacheField, std::vector<std::uint8_t>{0});
    ASSERT_TRUE(session.Click(KeyDown));
    EXPECT_EQ(session.Read(8, 26, 10), "> LAUNCHER") << "the frame of two presents ago";
    EXPECT_NE(session.Read(8, 50, 15), "> MEMORY VIEWER");
}

TEST(MenuScreen, NoFrameChangesWhileTheControllerScansItOut) {
    MenuSession session;
    session.Open();
    for (const std::uint16_t key : {KeyDown, KeyDown, KeySelect, KeyBack, KeyUp}) ASSERT_TRUE(session.Click(key));
    Device& device = session.Model();
    EXPECT_EQ(device.Display().TornFrames(), 0u);

    // Drawing into the buffer on screen: the present's clean writes into the frame being shown.
    device.Write32(CurrentContext(device) + DrawBufferField, device.Display().Active(0, Ltdc::CFBAR));
    ASSERT_TRUE(session.Click(KeyDown));
    EXPECT_EQ(device.Display().TornFrames(), 1u);
}

// Opens the menu at `phase` into a frame, moves in it and leaves it; the frames torn meanwhile.
unsigned TornFramesOfAMenuRunOpenedAt(std::uint64_t phase, bool waits_end_at_once) {
    MenuSession session;
    Device& device = session.Model();
    const std::uint64_t now = device.Clock().NowNs();
    // now - now % FrameNs is the start of the current frame. The whole frame added keeps the
    // target ahead of the clock even for phase 0. With a frame of 100, now = 250 and phase 33, the
    // clock moves to 200 + 100 + 33 = 333.
    device.Clock().AdvanceTo(now - now % Ltdc::FrameNs + Ltdc::FrameNs + phase);
    // With true the waits no longer hold the menu back, which gives the caller a counter-check:
    // torn frames must then be counted, so a count of 0 in the normal runs means something.
    device.Display().SetVSyncWaitsEndAtOnce(waits_end_at_once);
    session.Open();
    for (const std::uint16_t key : {KeyDown, KeyUp}) EXPECT_TRUE(session.Click(key));
    EXPECT_FALSE(session.Click(KeyBack)) << "the menu was not left";
    return device.Display().TornFrames();
}

TEST(MenuScreen, TheMenuTakesTheDisplayOverAndGivesItBackWithoutATornFrame) {
    for (const std::uint64_t phase : {std::uint64_t{0}, Ltdc::FrameNs / 3, Ltdc::FrameNs * 2 / 3})
        EXPECT_EQ(TornFramesOfAMenuRunOpenedAt(phase, false), 0u) << "opened " << phase << " ns into a frame";

    // Without the wait for a vertical sync the look-up table is loaded while the stock
    // frame is scanned out.
    EXPECT_GT(TornFramesOfAMenuRunOpenedAt(Ltdc::FrameNs / 2, true), 0u);
}

TEST(MenuScreen, TheMainListInSixPixelCellsWithTheCursorMoving) {
    MenuSession session;
    session.Open();
    const std::vector<ScreenReader::Text> main = {{20, 8, "HOMEBREW MENU"},
                                                  {8, 26, "> LAUNCHER"},
                                                  {20, 38, "SYSTEM INFO"},
                                                  {20, 50, "MEMORY VIEWER"},
                                                  {20, 62, "ABOUT"}};
    EXPECT_EQ(session.Lines(), main);
    const IndexedFrame frame = session.Frame();
    for (unsigned cell = 0; cell < 13; ++cell)
        for (unsigned row = 0; row < 8; ++row)
            EXPECT_EQ(frame.At(20 + 6 * cell + 5, 8 + row), 0xFC) << "sixth column of cell " << cell;

    ASSERT_TRUE(session.Click(KeyDown));
    EXPECT_EQ(session.Read(8, 26, 10), "  LAUNCHER");
    EXPECT_EQ(session.Read(8, 38, 13), "> SYSTEM INFO");
    ASSERT_TRUE(session.Click(KeyUp | KeyDown)) << "up and down in one poll";
    EXPECT_EQ(session.Read(8, 38, 13), "> SYSTEM INFO");
    ASSERT_TRUE(session.Click(KeyUp));
    ASSERT_TRUE(session.Click(KeyUp)) << "wraps from the first entry to the last";
    EXPECT_EQ(session.Read(8, 62, 7), "> ABOUT");
}

TEST(MenuScreen, AButtonHeldWhenTheListOpensActsOnceOnRelease) {
    MenuSession session;
    Device& device = session.Model();
    // The button is down before the first poll and stays down for 3 polls, then one poll without
    // it pauses the run. If each poll moved the cursor, it would end up past SYSTEM INFO. OpenMenu
    // is called directly because the session's Open would clear this script.
    device.Keys().Set(KeyDown);
    device.Keys().Hold(KeyDown, 3);
    device.Keys().Hold(0, 1, true);
    ASSERT_EQ(session.Stock().OpenMenu().stop, RunResult::Stop::Paused);
    EXPECT_EQ(session.Read(8, 38, 13), "> SYSTEM INFO");
}

}  // namespace
}  // namespace quillmark::sim::test
