#pragma once
// Drives the patched image the way the running stock firmware does: its start passes
// DataInitHook and its flash set-up FlashInitHook, and its main loop passes the menu
// trigger site once per round with the stock button word it has read.
#include <cstdint>

#include "Device.h"

namespace quillmark::sim {

class StockRun {
public:
    static constexpr std::uint32_t MenuCombination = 0x51;
    static constexpr std::uint64_t MenuBudget = 500'000'000;

    explicit StockRun(Device& device) : FDevice(device) {}

    // Reset into the stock firmware, then its start: DataInitHook, the set-up of its
    // peripherals (Device::SetUpRunningStockFirmware) and FlashInitHook.
    // Raises quillmark::Error when any of them does not come back as it should.
    void StartUp();

    // One round of the main loop through the trigger site with the stock button word.
    // The run pauses where the button script says so (the menu is then open) or returns.
    RunResult PassMenuTrigger(std::uint32_t button_word, std::uint64_t budget = MenuBudget);
    // The combination pressed and released over two rounds; the menu opens in the second.
    RunResult OpenMenu(std::uint64_t budget = MenuBudget);

private:
    Device& FDevice;
};

}  // namespace quillmark::sim
