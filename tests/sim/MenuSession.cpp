#include "MenuSession.h"

#include <gtest/gtest.h>

namespace quillmark::sim::test {

MenuSession::MenuSession(const DeviceSetup& setup, std::array<std::uint8_t, 3> jedec_id)
    : FDevice(MakeDevice(setup)), FStock(*FDevice) {
    FDevice->ExternalFlashChip().SetJedecId(jedec_id);
    FStock.StartUp();
}

void MenuSession::Open() {
    FDevice->Keys().ClearScript();
    FDevice->Keys().Hold(0, 1, true);
    ASSERT_EQ(FStock.OpenMenu().stop, RunResult::Stop::Paused) << "the menu did not open";
}

bool MenuSession::ContinueToPause() {
    const RunResult result = FDevice->Continue(StockRun::MenuBudget);
    if (result.stop == RunResult::Stop::Returned) {
        FDevice->Keys().ClearScript();  // what the menu did not read any more
        return false;
    }
    EXPECT_EQ(result.stop, RunResult::Stop::Paused);
    return true;
}

bool MenuSession::Click(std::uint16_t buttons) {
    FDevice->Keys().Click(buttons, true);
    return ContinueToPause();
}

bool MenuSession::Hold(std::uint16_t buttons, unsigned polls) {
    FDevice->Keys().Hold(buttons, polls, true);
    return ContinueToPause();
}

const ScreenReader& MenuSession::Reader() {
    static const ScreenReader reader(FDevice->ReadBytes(PayloadSymbol("Font5x8"), 480));
    return reader;
}

std::vector<ScreenReader::Text> MenuSession::Lines() { return Reader().Lines(Frame()); }

std::string MenuSession::Read(unsigned x, unsigned y, unsigned count) { return Reader().Read(Frame(), x, y, count); }

}  // namespace quillmark::sim::test
