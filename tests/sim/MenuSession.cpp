/*
 * Keeps a simulated device and its stock run together and drives the menu with scripted buttons.
 * Each press is queued with a pause, then the device continues until the menu polls again or
 * returns to the stock firmware. Open comes before Click and Hold, which continue a paused run.
 */
#include "MenuSession.h"

#include <gtest/gtest.h>

namespace quillmark::sim::test {

MenuSession::MenuSession(const DeviceSetup& setup, std::array<std::uint8_t, 3> jedec_id)
    : device_(MakeDevice(setup)), stock_(*device_) {
    // Set before the start-up, during which the probe reads it.
    device_->ExternalFlashChip().SetJedecId(jedec_id);
    stock_.StartUp();
}

void MenuSession::Open() {
    device_->Keys().ClearScript();
    device_->Keys().Hold(0, 1, true);
    ASSERT_EQ(stock_.OpenMenu().stop, RunResult::Stop::Paused) << "the menu did not open";
}

bool MenuSession::ContinueToPause() {
    const RunResult result = device_->Continue(StockRun::MenuBudget);
    if (result.stop == RunResult::Stop::Returned) {
        device_->Keys().ClearScript();  // what the menu did not read any more
        return false;
    }
    EXPECT_EQ(result.stop, RunResult::Stop::Paused);
    return true;
}

bool MenuSession::Click(std::uint16_t buttons) {
    device_->Keys().Click(buttons, true);
    return ContinueToPause();
}

bool MenuSession::Hold(std::uint16_t buttons, unsigned polls) {
    device_->Keys().Hold(buttons, polls, true);
    return ContinueToPause();
}

const ScreenReader& MenuSession::Reader() {
    // Static, so the font is read from the first session's device and serves all later ones.
    static const ScreenReader reader(device_->ReadBytes(PayloadSymbol("Font5x8"), 480));
    return reader;
}

std::vector<ScreenReader::Text> MenuSession::Lines() { return Reader().Lines(Frame()); }

std::string MenuSession::Read(unsigned x, unsigned y, unsigned count) { return Reader().Read(Frame(), x, y, count); }

}  // namespace quillmark::sim::test
