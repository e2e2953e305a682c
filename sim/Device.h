#pragma once
// The device model: a Cortex-M7 on Unicorn with the device's memories, the peripherals
// the payload uses, and the stock firmware routines it calls. Tests and tools load a
// patched image, enter it the way the stock firmware does (a call site, or a reset)
// and look at memory, registers, peripherals and the recorded stock calls afterwards.
//
// Every run has an instruction budget; exceeding it, touching unmapped memory, an
// invalid instruction or a fault raises quillmark::Error naming the reason and the PC.
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "Adc.h"
#include "Buttons.h"
#include "DataCache.h"
#include "Engine.h"
#include "FlashInterface.h"
#include "Gpio.h"
#include "Ltdc.h"
#include "MemoryMap.h"
#include "ModelClock.h"
#include "Octospi.h"
#include "Rtc.h"
#include "SpiNorFlash.h"
#include "SramEcc.h"
#include "StockFirmware.h"
#include "SystemControl.h"

namespace quillmark::sim {

struct RunResult {
    enum class Stop {
        Returned,     // control came back to the caller's return address
        StopAddress,  // execution reached an address the caller named
        StockStart,   // the stock reset handler was entered
        Paused,       // the button script paused; Continue() goes on from here
    };
    Stop stop;
    std::uint32_t pc;
    std::uint64_t instructions;  // executed by this run
};

// Core registers as the caller leaves them at a call site or function call.
struct CallerState {
    static constexpr std::uint32_t StackTop = 0x2001F000;  // in DTCM, clear of payload RAM and mailbox
    // What the stock caller leaves of its stack: our own bound, the stock firmware's is unknown.
    static constexpr std::uint32_t StackSize = 0x1000;
    static constexpr std::uint32_t StackBottom = StackTop - StackSize;
    static constexpr std::uint32_t ReturnTrap = 0x0803FF01;  // erased flash nothing executes
    std::array<std::uint32_t, 13> r{};                       // r0-r12
    std::uint32_t sp = StackTop;
    std::uint32_t lr = ReturnTrap;  // used where the site does not set it (B.W)
};

class Device {
public:
    static constexpr std::uint64_t DefaultBudget = 20'000'000;

    Device();

    // Internal flash bank 1 from 0x08000000 (image offset o is 0x08000000 + o) and
    // bank 2 from 0x08100000; erased bytes read 0xFF.
    void LoadInternalFlash(std::span<const std::uint8_t> image);
    void LoadFlashBank2(std::span<const std::uint8_t> image);
    // The memory-mapped external flash at 0x90000000: a chip of `size` bytes (a power of
    // two) holding `image` from its start, erased behind it. Once per device.
    void AttachExternalFlash(std::uint32_t size, std::span<const std::uint8_t> image = {});

    // Peripheral and RAM state as the running stock firmware keeps it when it reaches
    // the payload's hooks: caches on, display showing frame buffer 1 in RGB565 on layer 1
    // with layer 2 on, some interrupts enabled, PE3 high, a 1 MB flash configured, the
    // core clock word set, no button held.
    void SetUpRunningStockFirmware();

    // System reset (memories kept), then run from the vector table at 0x08000000.
    RunResult ResetAndRun(std::uint64_t budget = DefaultBudget);
    // Power-on, then the same run: every RAM holds random bits drawn from `seed` (a
    // failing seed can be run again) and no write waits in an ECC buffer.
    RunResult PowerOnAndRun(std::uint64_t seed, std::uint64_t budget = DefaultBudget);
    // Executes the BL or B.W at a stock call site with the caller's registers; stops
    // when control returns behind a BL site, or to state.lr for a B.W site.
    RunResult EnterCallSite(std::uint32_t site, const CallerState& state = {}, std::uint64_t budget = DefaultBudget);
    // Calls the function at `address` (Thumb bit optional) with up to four arguments.
    RunResult Call(std::uint32_t address, std::initializer_list<std::uint32_t> arguments = {},
                   std::uint64_t budget = DefaultBudget);
    // A system reset from outside the core (the reset pin, a debugger): memories kept, the
    // core at the reset vector, nothing run.
    void SystemReset() { PerformSystemReset(); }
    // Runs at most `count` instructions from the current PC for a debugger, performing
    // the system resets the software requests on the way. A BKPT instruction ends the run
    // in front of it (true returned); a fault raises quillmark::Error.
    bool RunForDebugger(std::uint64_t count);
    // Goes on with a run that paused, towards the same return address.
    RunResult Continue(std::uint64_t budget = DefaultBudget);
    // Runs started afterwards stop when execution reaches `address`.
    void AddStopAddress(std::uint32_t address);
    // Runs started afterwards pass every address added so far, as a program that the menu
    // started runs on through the menu's own entry.
    void ClearStopAddresses() { FStopAddresses.clear(); }

    // Memory as the core sees it, through its data cache. Writes reach memory as well.
    std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count);
    void WriteBytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::uint32_t Read32(std::uint32_t address) { return FEngine.Read32(address); }
    void Write32(std::uint32_t address, std::uint32_t value);
    // Memory as the display controller reads it: without the lines the data cache holds dirty.
    std::vector<std::uint8_t> ReadMemoryBehindCache(std::uint32_t address, std::size_t count);
    std::uint32_t Reg(int id) { return FEngine.Reg(id); }

    Engine& Core() { return FEngine; }
    ModelClock& Clock() { return FClock; }
    Buttons& Keys() { return FButtons; }
    SystemControl& SystemControlSpace() { return FSystemControl; }
    DataCache& Cache() { return FDataCache; }
    Gpio& GpioPorts() { return FGpio; }
    Ltdc& Display() { return FLtdc; }
    Octospi& FlashController() { return FOctospi; }
    FlashInterface& EmbeddedFlash() { return FFlashInterface; }
    Rtc& RealTimeClock() { return FRtc; }
    Adc& BatteryAdc() { return FAdc; }
    SpiNorFlash& ExternalFlashChip() { return FFlashChip; }
    StockFirmware& Stock() { return FStock; }

    unsigned SystemResets() const { return FSystemResets; }

    // Two rules of the real chip that the payload's code must keep: no unaligned load or
    // store (the stock firmware may have set CCR.UNALIGN_TRP, or typed the memory as
    // Device), and no system reset that it requests while a RAM block still buffers a partial
    // write (SramEcc.h: the reset loses it). A breach ends the run with its instruction
    // and address, unless CountRuleBreaches() asked only to count it. Resets from outside
    // (ResetAndRun) drop the buffers without a fault; their lost bytes are counted too.
    void CountRuleBreaches() { FCountBreaches = true; }
    std::uint64_t UnalignedAccesses() const { return FUnalignedAccesses; }
    std::uint64_t BytesLostAtReset() const { return FBytesLostAtReset; }
    // Bytes of the caller's stack below CallerState::StackTop that the deepest store into
    // it has reached. A store below CallerState::StackBottom while the stack pointer lies
    // in that stack ends the run as a stack overflow.
    std::uint32_t DeepestStackUse() const { return FDeepestStackUse; }

    // Peripheral register accesses in order, with PRIMASK and the instruction count at
    // the time of each.
    struct RegisterAccess {
        std::uint32_t address;
        std::uint32_t value;
        bool write;
        bool interruptsMasked;
        std::uint64_t instructions;
    };
    void TraceRegisterAccesses(bool on) { FTracing = on; }
    const std::vector<RegisterAccess>& RegisterAccesses() const { return FRegisterAccesses; }
    void ClearRegisterAccesses() { FRegisterAccesses.clear(); }

private:
    RunResult Run(std::uint32_t pc, std::uint32_t return_address, std::uint64_t budget);
    void PerformSystemReset();
    void StartFromResetState();
    void SetCallerRegisters(const CallerState& state);
    void MapMemories();
    void MapPeripherals();
    void WatchCallerStack();
    void WatchMemoryAccesses();
    void CheckAlignment(const char* access, std::uint32_t address, unsigned size);
    void CheckNoPendingSramWrite();

    Engine FEngine;
    ModelClock FClock{FEngine.InstructionCounter()};
    Buttons FButtons;
    SpiNorFlash FFlashChip;
    SystemControl FSystemControl;
    DataCache FDataCache{FEngine, AxiSram};
    SramEcc FSramEcc{FEngine};
    Gpio FGpio{FButtons};
    Ltdc FLtdc{FClock};
    Octospi FOctospi;
    FlashInterface FFlashInterface{FEngine};
    Rtc FRtc{FClock};
    Adc FAdc{FClock};
    StockFirmware FStock{FEngine, FClock, FButtons, FFlashChip};

    bool FExternalFlashAttached = false;
    bool FResetRequested = false;
    std::optional<RunResult::Stop> FStop;
    std::uint32_t FReturnAddress = CallerState::ReturnTrap;  // of the current run
    std::set<std::uint32_t> FStopAddresses;                  // where runs stop, without the Thumb bit
    unsigned FSystemResets = 0;
    std::uint32_t FDeepestStackUse = 0;
    bool FTracing = false;
    bool FCountBreaches = false;
    std::uint64_t FUnalignedAccesses = 0;
    std::uint64_t FBytesLostAtReset = 0;
    std::vector<RegisterAccess> FRegisterAccesses;
};

}  // namespace quillmark::sim
