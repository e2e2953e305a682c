#pragma once
// The stock firmware routines the payload calls or continues into, modelled in C++:
// each is a code hook at the routine's address that acts, records the call and returns
// to the caller, as the routine would. Registers a caller may not rely on after a call
// (r0-r3 and r12 unless they carry a result) come back scrambled.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Engine.h"
#include "MemoryMap.h"
#include "ModelClock.h"
#include "PollRules.h"
#include "SpiNorFlash.h"

namespace quillmark::sim {

class StockFirmware {
public:
    struct Call {
        std::uint32_t routine;            // address with the Thumb bit
        std::array<std::uint32_t, 13> r;  // r0-r12 on entry
        std::uint32_t sp;
        std::uint32_t lr;
        std::uint64_t timeNs;
        std::uint32_t Argument(unsigned i) const { return r.at(i); }
    };

    // Results the modelled routines give; a test changes them to script failures.
    struct Results {
        int flashInit = 0;
        int statusRead = 0;
        int statusWrite = 0;
        std::uint8_t statusByte = 0;  // what the stock status read stores
        std::uint32_t passThrough = 0;
    };

    StockFirmware(Engine& engine, ModelClock& clock, Buttons& buttons, SpiNorFlash& flash);

    // The stock reset handler was entered; the device ends the run there.
    void OnStockStart(std::function<void()> handler) { FOnStockStart = std::move(handler); }
    // The button script asked to pause at the end of a poll; the device ends the run there.
    void OnPause(std::function<void()> handler) { FOnPause = std::move(handler); }

    Results& Result() { return FResults; }
    PollRules& Polls() { return FPollRules; }
    const std::vector<Call>& Calls() const { return FCalls; }
    std::vector<Call> CallsOf(std::uint32_t routine) const;
    void ClearCalls() { FCalls.clear(); }

private:
    // The service routine as the menu trigger site continues into it: no input poll.
    static constexpr std::uint32_t TriggerSiteReturn = (stock::MenuTriggerSite + 4) | 1;

    using Action = std::function<void(const Call&)>;
    void Install(std::uint32_t routine, Action action);
    Call Capture(std::uint32_t routine);
    // Returns from a modelled routine with `result` in r0 (or r0 scrambled when none).
    void Return(const Call& call, std::optional<std::uint32_t> result);

    // Returns from the service or delay routine, first applying the next scripted button
    // state when `next_button_state`, and pausing there when the script says so.
    void EndPoll(const Call& call, bool next_button_state);
    // A NUL-terminated string of device memory, cut at 4096 characters.
    std::string ReadString(std::uint32_t address);
    void Print(const Call& call);
    void OspiSend(const Call& call);
    void OspiReceive(const Call& call);
    void OspiTransmit(const Call& call);

    Engine& FEngine;
    ModelClock& FClock;
    Buttons& FButtons;
    SpiNorFlash& FFlash;
    Results FResults;
    PollRules FPollRules;
    std::vector<Call> FCalls;
    std::function<void()> FOnStockStart;
    std::function<void()> FOnPause;
    bool FDelayedSinceService = false;
};

}  // namespace quillmark::sim
