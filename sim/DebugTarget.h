#pragma once
// The device model as a debugger sees it through the JTAG chain: the core's debug block
// (DHCSR, DCRSR/DCRDR with the core and FPU registers, DEMCR, DFSR, AIRCR's system reset,
// the FPB and DWT units as far as a debugger probes them), the core's bus behind AP 0 with
// the flash controller, the flash size register and DBGMCU, and the debug APB behind AP 2.
//
// The core runs between the debugger's transactions, in the caller's thread: RunSlice()
// executes a few thousand instructions whenever the core is running, so the code the
// debugger downloads (flash loaders, checksum routines) makes progress while the debugger
// polls it. A BKPT instruction is a debug halt; a fault locks the core up.
#include <cstdint>
#include <map>
#include <optional>

#include "DebugPort.h"
#include "Device.h"
#include "JtagChain.h"

namespace quillmark::sim {

class DebugTarget {
public:
    explicit DebugTarget(Device& device);
    DebugTarget(const DebugTarget&) = delete;
    DebugTarget& operator=(const DebugTarget&) = delete;

    JtagChain& Chain() { return FChain; }
    bool Running() const { return !FHalted && !FLockedUp && !FResetHeld; }
    // Executes up to `instructions` of the running core.
    void RunSlice(std::uint64_t instructions);
    // The reset pin: held, the chip waits in reset; released, it comes out of reset.
    void HoldReset(bool held);

    // Register addresses of the debug block.
    static constexpr std::uint32_t DHCSR = 0xE000EDF0, DCRSR = 0xE000EDF4, DCRDR = 0xE000EDF8, DEMCR = 0xE000EDFC;
    static constexpr std::uint32_t DFSR = 0xE000ED30, AIRCR = 0xE000ED0C;
    static constexpr std::uint32_t MVFR0 = 0xE000EF40, MVFR1 = 0xE000EF44;
    static constexpr std::uint32_t FP_CTRL = 0xE0002000, DWT_CTRL = 0xE0001000;
    static constexpr std::uint32_t C_DEBUGEN = 1u << 0, C_HALT = 1u << 1, C_STEP = 1u << 2, C_MASKINTS = 1u << 3;
    static constexpr std::uint32_t S_REGRDY = 1u << 16, S_HALT = 1u << 17, S_LOCKUP = 1u << 19, S_RETIRE_ST = 1u << 24,
                                   S_RESET_ST = 1u << 25;
    static constexpr std::uint32_t DFSR_HALTED = 1u << 0, DFSR_BKPT = 1u << 1, DFSR_VCATCH = 1u << 3;
    static constexpr std::uint32_t VC_CORERESET = 1u << 0;
    // DBGMCU as the core's bus and the debug APB reach it.
    static constexpr std::uint32_t DbgmcuOnBus = 0x5C001000, DbgmcuOnApb = 0xE00E1000;
    static constexpr std::uint32_t DbgmcuIdCode = 0x10006480;  // revision A of device 0x480

private:
    // One of the buses an access port reaches, by the target's functions for it.
    class Bus : public DebugBus {
    public:
        using Reader = std::optional<std::uint32_t> (DebugTarget::*)(std::uint32_t address, unsigned size);
        using Writer = bool (DebugTarget::*)(std::uint32_t address, unsigned size, std::uint32_t value);
        Bus(DebugTarget& target, Reader read, Writer write) : FTarget(target), FRead(read), FWrite(write) {}
        std::optional<std::uint32_t> Read(std::uint32_t address, unsigned size) override {
            return (FTarget.*FRead)(address, size);
        }
        bool Write(std::uint32_t address, unsigned size, std::uint32_t value) override {
            return (FTarget.*FWrite)(address, size, value);
        }

    private:
        DebugTarget& FTarget;
        Reader FRead;
        Writer FWrite;
    };

    std::optional<std::uint32_t> ReadBus(std::uint32_t address, unsigned size);
    bool WriteBus(std::uint32_t address, unsigned size, std::uint32_t value);
    std::optional<std::uint32_t> ReadApb(std::uint32_t address, unsigned size);
    bool WriteApb(std::uint32_t address, unsigned size, std::uint32_t value);
    std::uint32_t ReadPrivate(std::uint32_t address);
    void WritePrivate(std::uint32_t address, std::uint32_t value);
    std::uint32_t ReadDbgmcu(std::uint32_t offset) const;
    void WriteDhcsr(std::uint32_t value);
    void TransferRegister(std::uint32_t request);
    std::uint32_t CoreRegister(std::uint32_t selector);
    void SetCoreRegister(std::uint32_t selector, std::uint32_t value);
    void Halt(std::uint32_t reason);
    void Execute(std::uint64_t instructions);
    void ComeOutOfReset();

    Device& FDevice;
    Bus FCoreBus{*this, &DebugTarget::ReadBus, &DebugTarget::WriteBus};
    Bus FDebugApb{*this, &DebugTarget::ReadApb, &DebugTarget::WriteApb};
    DebugPort FPort{FCoreBus, FDebugApb};
    JtagChain FChain{FPort};

    bool FHalted = false;
    bool FLockedUp = false;
    bool FResetHeld = false;
    std::uint32_t FControl = 0;  // DHCSR's C_ bits
    bool FRetired = false;       // instructions retired since DHCSR was last read
    bool FWasReset = false;      // a reset since DHCSR was last read
    std::uint32_t FDcrdr = 0;
    std::uint32_t FDemcr = 0;
    std::uint32_t FDfsr = 0;
    bool FFpbEnabled = false;
    // Registers that only keep what the debugger writes: FPB and DWT comparators, DBGMCU.
    std::map<std::uint32_t, std::uint32_t> FPlainRegisters;
};

}  // namespace quillmark::sim
