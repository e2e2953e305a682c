#include "StockRun.h"

#include "Error.h"

namespace quillmark::sim {

namespace {
void ExpectStop(const RunResult& result, RunResult::Stop stop, const char* what) {
    if (result.stop != stop) throw Error(std::string("device model: ") + what + " did not come back as expected");
}
}  // namespace

void StockRun::StartUp() {
    ExpectStop(FDevice.ResetAndRun(), RunResult::Stop::StockStart, "the reset");
    ExpectStop(FDevice.EnterCallSite(stock::DataInitSite), RunResult::Stop::Returned, "DataInitHook");
    FDevice.SetUpRunningStockFirmware();
    CallerState caller;
    caller.r[0] = stock::OspiHandle;
    ExpectStop(FDevice.EnterCallSite(stock::FlashInitSites[0], caller), RunResult::Stop::Returned, "FlashInitHook");
}

RunResult StockRun::PassMenuTrigger(std::uint32_t button_word, std::uint64_t budget) {
    FDevice.Write32(stock::ButtonWord, button_word);
    return FDevice.EnterCallSite(stock::MenuTriggerSite, {}, budget);
}

RunResult StockRun::OpenMenu(std::uint64_t budget) {
    ExpectStop(PassMenuTrigger(MenuCombination, budget), RunResult::Stop::Returned, "the trigger with the combination");
    // The budget applies to each round separately. This round's result goes back unchecked, as it
    // may pause instead of returning.
    return PassMenuTrigger(0, budget);
}

}  // namespace quillmark::sim
