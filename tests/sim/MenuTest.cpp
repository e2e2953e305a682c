// The homebrew menu over the running stock firmware: the trigger, what the menu run
// changes and restores, and what the user reads on its screens.
#include <gtest/gtest.h>

#include "ScreenReader.h"
#include "SimTestSupport.h"
#include "StockRun.h"

namespace quillmark::sim::test {
namespace {

using test::PrintTo;

class Menu : public testing::Test {
protected:
    void SetUp() override {
        device_->ExternalFlashChip().SetJedecId({0xC2, 0x25, 0x34});
        stock_.StartUp();
    }
    // The screen's text lines, for assertions and for failure messages.
    std::vector<ScreenReader::Text> Lines() {
        static const ScreenReader reader(device_->ReadBytes(PayloadSymbol("Font5x8"), 480));
        return reader.Lines(Screen(*device_).Indexed());
    }

    std::unique_ptr<Device> device_ = MakeDevice();
    StockRun stock_{*device_};
};

TEST_F(Menu, OpensOnTheMainList) {
    device_->Keys().Hold(0, 1, true);
    ASSERT_EQ(stock_.OpenMenu().stop, RunResult::Stop::Paused);
    const std::vector<ScreenReader::Text> expected = {
        {20, 8, "HOMEBREW MENU"}, {8, 26, "> LAUNCHER"}, {20, 38, "SYSTEM INFO"}, {20, 50, "MEMORY VIEWER"},
        {20, 62, "ABOUT"}};
    EXPECT_EQ(Lines(), expected);
}

}  // namespace
}  // namespace quillmark::sim::test
