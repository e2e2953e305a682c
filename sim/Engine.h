#pragma once
// One Unicorn engine set up as a Cortex-M7 in Thumb/M-class mode. Callbacks run inside
// the emulator, so nothing may throw through them: a failure is recorded, the run is
// stopped, and the owner turns it into a quillmark::Error afterwards.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <unicorn/unicorn.h>

#include "MmioDevice.h"

namespace quillmark::sim {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    enum class Access : std::uint32_t { ReadExecute = UC_PROT_READ | UC_PROT_EXEC, All = UC_PROT_ALL };
    void MapMemory(std::uint32_t address, std::uint32_t size, Access access);
    void MapDevice(std::uint32_t address, std::uint32_t size, MmioDevice& device);
    void Protect(std::uint32_t address, std::uint32_t size, Access access);

    // Host-side memory access; raises quillmark::Error for unmapped addresses.
    void ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes);
    void WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::uint32_t Read32(std::uint32_t address);
    void Write32(std::uint32_t address, std::uint32_t value);
    // A word's bytes as the core stores them, little-endian.
    static std::array<std::uint8_t, 4> WordBytes(std::uint32_t value) {
        return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    }

    std::uint32_t Reg(int id);
    void SetReg(int id, std::uint32_t value);

    // Runs the hook before the instruction at each address in [begin, end] executes.
    using CodeHook = std::function<void(std::uint32_t address)>;
    void HookCode(std::uint32_t begin, std::uint32_t end, CodeHook hook);
    // Runs the hook before each load or store of the core within [begin, end]; a store
    // passes the value it is about to write.
    using MemoryHook = std::function<void(std::uint32_t address, unsigned size, std::uint32_t value)>;
    void HookLoads(std::uint32_t begin, std::uint32_t end, MemoryHook hook);
    void HookStores(std::uint32_t begin, std::uint32_t end, MemoryHook hook);

    // Every successful peripheral register access, when observed.
    struct DeviceAccess {
        std::uint32_t address;
        std::uint32_t value;
        bool write;
    };
    void ObserveDeviceAccesses(std::function<void(const DeviceAccess&)> observer) { FObserver = std::move(observer); }

    // Instructions executed since the engine was made; a run that reaches the limit
    // fails with the budget message.
    std::uint64_t Instructions() const { return FInstructions; }
    const std::uint64_t& InstructionCounter() const { return FInstructions; }
    void SetInstructionLimit(std::uint64_t limit) { FInstructionLimit = limit; }

    // Executes from pc (Thumb bit set) until the core reaches `until`, a hook stops the
    // run, or a failure occurs. Returns the engine's own status.
    uc_err Start(std::uint32_t pc, std::uint32_t until);
    // Executes at most `count` instructions from pc, for a debugger's run of the core.
    uc_err StartFor(std::uint32_t pc, std::uint64_t count);
    void Stop();

    // Records the first failure of the current run and stops it.
    void Fail(std::string reason);
    std::optional<std::string> TakeFailure();

    // While on, a BKPT instruction stops the run in front of it (a debug halt) instead of
    // failing it; TakeBreakpoint() tells whether the last run stopped so.
    void HaltOnBreakpoint(bool on) { FHaltOnBreakpoint = on; }
    bool TakeBreakpoint() { return std::exchange(FBreakpointHit, false); }

    // Address of the instruction the core is executing or last executed.
    std::uint32_t CurrentInstruction() const { return FCurrentInstruction; }

private:
    struct DeviceBinding {
        Engine* engine;
        MmioDevice* device;
        std::uint32_t base;
    };
    static std::uint64_t OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* binding);
    static void OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* binding);
    static void OnEveryInstruction(uc_engine*, std::uint64_t address, std::uint32_t size, void* engine);
    static void OnCode(uc_engine*, std::uint64_t address, std::uint32_t size, void* hook);
    static void OnMemory(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t value, void* hook);
    static bool OnInvalidMemory(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                                void* engine);
    static bool OnInvalidInstruction(uc_engine*, void* engine);
    static void OnInterrupt(uc_engine*, std::uint32_t number, void* engine);

    struct CodeHookBinding {
        Engine* engine;
        CodeHook hook;
    };
    struct MemoryHookBinding {
        Engine* engine;
        MemoryHook hook;
    };
    void HookMemory(int type, std::uint32_t begin, std::uint32_t end, MemoryHook hook);

    uc_engine* FUc = nullptr;
    std::list<DeviceBinding> FDevices;
    std::list<CodeHookBinding> FCodeHooks;
    std::list<MemoryHookBinding> FMemoryHooks;
    std::optional<std::string> FFailure;
    std::function<void(const DeviceAccess&)> FObserver;
    std::uint32_t FCurrentInstruction = 0;
    std::uint64_t FInstructions = 0;
    std::uint64_t FInstructionLimit = UINT64_MAX;
    bool FStopRequested = false;
    bool FHaltOnBreakpoint = false;
    bool FBreakpointHit = false;
};

// "0x0801A0C4" style text for messages.
std::string Hex32(std::uint32_t value);

}  // namespace quillmark::sim
