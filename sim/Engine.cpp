/*
 * Wraps a Unicorn Cortex-M7 and routes its C callbacks to peripheral models and C++ hooks. Each
 * callback receives a pointer to the engine or to a binding that leads back to it. Exceptions from
 * devices and hooks must not unwind through the emulator's C frames, so the callbacks catch them
 * and pass the text to Fail, which records it and stops the run. After Start or StartFor returns,
 * the caller fetches that reason with TakeFailure, as the returned uc_err alone does not carry it.
 */
#include "Engine.h"

#include <cstdio>

#include "Error.h"

namespace quillmark::sim {

std::string Hex32(std::uint32_t value) {
    // Room for "0x", eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Meant for a device's Read or Write: the access callbacks catch the Error and end the run with
// its text.
void ThrowUnmodelledRegister(const char* device, std::uint32_t address, bool write) {
    throw Error(std::string(write ? "write to " : "read of ") + "unmodelled " + device + " register at " +
                Hex32(address));
}

namespace {

void Check(uc_err status, const std::string& what) {
    if (status != UC_ERR_OK) throw Error(what + ": " + uc_strerror(status));
}

const char* InterruptName(std::uint32_t number) {
    // Exception numbers of the emulator's Arm core.
    switch (number) {
        case 1:
            return "undefined instruction";
        case 2:
            return "supervisor call";
        case 3:
            return "prefetch abort";
        case 4:
            return "data abort";
        case 7:
            return "breakpoint";
        case 8:
            return "exception return outside an exception";
        case 16:
            return "coprocessor access";
        case 17:
            return "invalid state";
        case 21:
            return "unaligned access";
        default:
            return "exception";
    }
}

}  // namespace

// The CPU model has to be chosen before the first hook is added, because Unicorn initialises the
// core then and refuses a later change. Unicorn keeps `this` for the callbacks, so the engine must
// stay at its address. A begin of 1 above an end of 0 makes a hook cover the whole address space.
Engine::Engine() {
    Check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(UC_MODE_THUMB | UC_MODE_MCLASS), &FUc), "uc_open");
    Check(uc_ctl_set_cpu_model(FUc, UC_CPU_ARM_CORTEX_M7), "selecting the Cortex-M7");
    uc_hook hook;
    Check(uc_hook_add(FUc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnEveryInstruction), this, 1, 0),
          "adding the instruction counter");
    Check(uc_hook_add(FUc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalidMemory), this, 1, 0),
          "adding the memory hook");
    Check(uc_hook_add(FUc, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&OnInvalidInstruction), this, 1, 0),
          "adding the instruction hook");
    Check(uc_hook_add(FUc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0),
          "adding the exception hook");
}

Engine::~Engine() { uc_close(FUc); }

// Unicorn accepts only page-aligned addresses and sizes that do not overlap an existing mapping;
// anything else raises an Error here.
void Engine::MapMemory(std::uint32_t address, std::uint32_t size, Access access) {
    Check(uc_mem_map(FUc, address, size, static_cast<std::uint32_t>(access)), "mapping memory at " + Hex32(address));
}

// Unicorn keeps the binding's address for later accesses, so elements of FDevices must not move
// when more are added. The callbacks get offsets from `address`; the stored base turns them back
// into full addresses.
void Engine::MapDevice(std::uint32_t address, std::uint32_t size, MmioDevice& device) {
    DeviceBinding& binding = FDevices.emplace_back(DeviceBinding{this, &device, address});
    Check(uc_mmio_map(FUc, address, size, &OnDeviceRead, &binding, &OnDeviceWrite, &binding),
          "mapping a peripheral at " + Hex32(address));
}

void Engine::Protect(std::uint32_t address, std::uint32_t size, Access access) {
    Check(uc_mem_protect(FUc, address, size, static_cast<std::uint32_t>(access)),
          "changing the protection at " + Hex32(address));
}

void Engine::ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) {
    Check(uc_mem_read(FUc, address, bytes.data(), bytes.size()), "reading device memory at " + Hex32(address));
}

// A write from the host, not the core: it ignores the write protection of the mapping and runs no
// store hooks, so read-only flash can be filled this way.
void Engine::WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    Check(uc_mem_write(FUc, address, bytes.data(), bytes.size()), "writing device memory at " + Hex32(address));
    // Code may already be translated from these bytes.
    uc_ctl_remove_cache(FUc, address, std::uint64_t{address} + bytes.size());
}

std::uint32_t Engine::Read32(std::uint32_t address) {
    std::uint8_t bytes[4];
    ReadMemory(address, bytes);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

void Engine::Write32(std::uint32_t address, std::uint32_t value) { WriteMemory(address, WordBytes(value)); }

std::uint32_t Engine::Reg(int id) {
    std::uint32_t value = 0;
    Check(uc_reg_read(FUc, id, &value), "reading a core register");
    return value;
}

void Engine::SetReg(int id, std::uint32_t value) { Check(uc_reg_write(FUc, id, &value), "writing a core register"); }

// Both ends of the range are inclusive. The hook runs before the instruction at the reported
// address executes. As with devices, Unicorn holds a pointer to the binding, so it has to stay in
// place.
void Engine::HookCode(std::uint32_t begin, std::uint32_t end, CodeHook hook) {
    CodeHookBinding& binding = FCodeHooks.emplace_back(CodeHookBinding{this, std::move(hook)});
    uc_hook handle;
    Check(uc_hook_add(FUc, &handle, UC_HOOK_CODE, reinterpret_cast<void*>(&OnCode), &binding, begin, end),
          "adding a code hook at " + Hex32(begin));
}

// Runs before the load is carried out, so the value passed to the hook is not the loaded one.
void Engine::HookLoads(std::uint32_t begin, std::uint32_t end, MemoryHook hook) {
    HookMemory(UC_HOOK_MEM_READ, begin, end, std::move(hook));
}

// Runs before the store reaches memory: the hook gets the new value, while memory still holds the
// old one.
void Engine::HookStores(std::uint32_t begin, std::uint32_t end, MemoryHook hook) {
    HookMemory(UC_HOOK_MEM_WRITE, begin, end, std::move(hook));
}

void Engine::HookMemory(int type, std::uint32_t begin, std::uint32_t end, MemoryHook hook) {
    MemoryHookBinding& binding = FMemoryHooks.emplace_back(MemoryHookBinding{this, std::move(hook)});
    uc_hook handle;
    Check(uc_hook_add(FUc, &handle, type, reinterpret_cast<void*>(&OnMemory), &binding, begin, end),
          "adding a memory hook at " + Hex32(begin));
}

// Bit 0 of the start address selects Thumb state, the only one this core has. The end address is
// compared with plain instruction addresses, so its Thumb bit must be cleared or the run would
// pass it. Neither this nor StartFor resets FInstructions.
uc_err Engine::Start(std::uint32_t pc, std::uint32_t until) {
    FFailure.reset();
    FStopRequested = false;
    return uc_emu_start(FUc, pc | 1, until & ~1u, 0, 0);
}

uc_err Engine::StartFor(std::uint32_t pc, std::uint64_t count) {
    FFailure.reset();
    FStopRequested = false;
    FBreakpointHit = false;
    // The end address is odd, so no instruction can match it and `count` ends the run. Unicorn
    // takes a count of 0 as no limit.
    return uc_emu_start(FUc, pc | 1, 0xFFFFFFFF, 0, count);
}

void Engine::Stop() {
    // The flag outlives the request to the emulator, so OnEveryInstruction can repeat a stop that
    // got lost.
    FStopRequested = true;
    uc_emu_stop(FUc);
}

void Engine::Fail(std::string reason) {
    // The first reason is kept, since later failures before the emulator halts may only follow
    // from it.
    if (!FFailure) FFailure = std::move(reason);
    Stop();
}

std::optional<std::string> Engine::TakeFailure() {
    std::optional<std::string> failure;
    // Swapping leaves FFailure empty, so a second call returns nothing; a move would leave it
    // engaged.
    failure.swap(FFailure);
    return failure;
}

std::uint64_t Engine::OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* opaque) {
    auto& binding = *static_cast<DeviceBinding*>(opaque);
    try {
        // Devices only see aligned word reads, and narrower loads are cut out of the word. A byte
        // load at offset 6 reads the word at 4 and shifts it by 16: 0x11223344 gives 0x22. The
        // observer gets the whole word and its aligned address.
        const std::uint32_t shift = (offset & 3) * 8;
        const auto aligned = static_cast<std::uint32_t>(offset & ~3ull);
        const std::uint32_t word = binding.device->Read(aligned);
        if (binding.engine->FObserver) binding.engine->FObserver({binding.base + aligned, word, false});
        // Full words skip the mask, as shifting a 32-bit 1 by 32 would be undefined.
        return size >= 4 ? word : (word >> shift) & ((1u << size * 8) - 1);
    } catch (const std::exception& error) {
        binding.engine->Fail(error.what());
        return 0;
    }
}

void Engine::OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* opaque) {
    auto& binding = *static_cast<DeviceBinding*>(opaque);
    try {
        const std::uint32_t address = binding.base + static_cast<std::uint32_t>(offset);
        // Narrow writes are refused, not merged, because a merge would need a read first, and
        // reading a register can have side effects.
        if (size != 4 || (offset & 3) != 0)
            throw Error(std::to_string(size * 8) + "-bit write to peripheral register " + Hex32(address) +
                        " (the model takes aligned 32-bit writes only)");
        binding.device->Write(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value));
        // Reported only after the device took the value, so a write it rejects does not reach the
        // observer.
        if (binding.engine->FObserver) binding.engine->FObserver({address, static_cast<std::uint32_t>(value), true});
    } catch (const std::exception& error) {
        binding.engine->Fail(error.what());
    }
}

void Engine::OnEveryInstruction(uc_engine*, std::uint64_t address, std::uint32_t, void* opaque) {
    auto& engine = *static_cast<Engine*>(opaque);
    // A hook that writes the PC makes the emulator drop a stop requested with it; repeat it.
    if (engine.FStopRequested) {
        uc_emu_stop(engine.FUc);
        return;
    }
    engine.FCurrentInstruction = static_cast<std::uint32_t>(address);
    // The limit applies to the running total: with a limit of 100 the hundredth instruction passes
    // and the next one fails. Instructions met while a stop is pending are not counted.
    if (++engine.FInstructions > engine.FInstructionLimit) engine.Fail("instruction budget exceeded");
}

void Engine::OnCode(uc_engine*, std::uint64_t address, std::uint32_t, void* opaque) {
    auto& binding = *static_cast<CodeHookBinding*>(opaque);
    try {
        binding.hook(static_cast<std::uint32_t>(address));
    } catch (const std::exception& error) {
        binding.engine->Fail(error.what());
    }
}

void Engine::OnMemory(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t value, void* opaque) {
    auto& binding = *static_cast<MemoryHookBinding*>(opaque);
    try {
        binding.hook(static_cast<std::uint32_t>(address), static_cast<unsigned>(size),
                     static_cast<std::uint32_t>(value));
    } catch (const std::exception& error) {
        binding.engine->Fail(error.what());
    }
}

bool Engine::OnInvalidMemory(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t,
                             void* opaque) {
    auto& engine = *static_cast<Engine*>(opaque);
    const char* what = "invalid access";
    switch (type) {
        case UC_MEM_READ_UNMAPPED:
            what = "read of unmapped memory";
            break;
        case UC_MEM_WRITE_UNMAPPED:
            what = "write to unmapped memory";
            break;
        case UC_MEM_FETCH_UNMAPPED:
            what = "instruction fetch from unmapped memory";
            break;
        case UC_MEM_WRITE_PROT:
            what = "write to read-only memory";
            break;
        case UC_MEM_READ_PROT:
            what = "read of protected memory";
            break;
        case UC_MEM_FETCH_PROT:
            what = "instruction fetch from non-executable memory";
            break;
        default:
            break;
    }
    engine.Fail(std::string(what) + " at " + Hex32(static_cast<std::uint32_t>(address)) + " (" + std::to_string(size) +
                " bytes)");
    // Returning false tells Unicorn that the access was not repaired, so it ends the run and does
    // not retry.
    return false;
}

bool Engine::OnInvalidInstruction(uc_engine*, void* opaque) {
    static_cast<Engine*>(opaque)->Fail("invalid instruction");
    return false;
}

void Engine::OnInterrupt(uc_engine*, std::uint32_t number, void* opaque) {
    auto& engine = *static_cast<Engine*>(opaque);
    constexpr std::uint32_t Breakpoint = 7;
    // A BKPT is an ordinary halt only while FHaltOnBreakpoint is set; otherwise it fails the run
    // like the other exceptions, none of which is delivered to a handler in the emulated program.
    if (number == Breakpoint && engine.FHaltOnBreakpoint) {
        engine.FBreakpointHit = true;  // the PC still points at the BKPT
        engine.Stop();
        return;
    }
    engine.Fail(std::string(InterruptName(number)) + " (exception " + std::to_string(number) + ")");
}

}  // namespace quillmark::sim
