#include "DebugTarget.h"

#include <exception>

namespace quillmark::sim {

namespace {
constexpr std::uint32_t DebugKey = 0xA05F;
constexpr std::uint32_t AircrKey = 0x05FA, AircrSysResetReq = 1u << 2, AircrVectReset = 1u << 0;
constexpr std::uint32_t DcrsrWrite = 1u << 16, DcrsrSelector = 0x7F;
constexpr std::uint32_t DemcrWritable = 0x010F07F1;
constexpr std::uint32_t DfsrBits = 0x1F;
// A double-precision FPU of version 5.
constexpr std::uint32_t Mvfr0DoublePrecision = 0x10110221, Mvfr1DoublePrecision = 0x12000011;
constexpr std::uint32_t FpCtrlEightComparators = 0x10000080;  // FPB version 2
constexpr std::uint32_t FpCtrlKey = 1u << 1, FpCtrlEnable = 1u << 0;
constexpr std::uint32_t DwtFourComparators = 0x40000000;
constexpr MemoryWindow PrivatePeripherals{0xE0000000, 0x100000};
constexpr MemoryWindow FpbAndDwt{0xE0001000, 0x2000};
constexpr MemoryWindow SystemControlPage{SystemControl::Base, SystemControl::Size};
constexpr MemoryWindow DbgmcuPage{DebugTarget::DbgmcuOnBus, 0x1000};
constexpr MemoryWindow FlashRegisters{FlashInterface::Base, FlashInterface::Size};
constexpr MemoryWindow SystemMemory{0x08FFF800, 0x800};  // the flash size register's page

// Core register selectors of DCRSR.
constexpr std::uint32_t SelSp = 13, SelLr = 14, SelPc = 15, SelXpsr = 16, SelMsp = 17, SelPsp = 18, SelSpecial = 20,
                        SelFpscr = 0x21, SelFirstS = 0x40, SelLastS = 0x5F;

bool Contains(const MemoryWindow& window, std::uint32_t address) { return address - window.base < window.size; }

std::uint32_t Lanes(std::uint32_t word, std::uint32_t address, unsigned size) {
    const std::uint32_t value = word >> 8 * (address & 3);
    return size >= 4 ? value : value & ((1u << 8 * size) - 1);
}
}  // namespace

DebugTarget::DebugTarget(Device& device) : FDevice(device) { FDevice.EmbeddedFlash().AcceptCoreStores(); }

std::optional<std::uint32_t> DebugTarget::ReadApb(std::uint32_t address, unsigned size) {
    const std::uint32_t offset = address - DbgmcuOnApb;
    if (offset >= 0x1000) return 0;  // the rest of the debug APB reads as zero
    return Lanes(ReadDbgmcu(offset & ~3u), address, size);
}

bool DebugTarget::WriteApb(std::uint32_t address, unsigned size, std::uint32_t value) {
    const std::uint32_t offset = address - DbgmcuOnApb;
    if (offset < 0x1000 && size == 4) FPlainRegisters[DbgmcuOnBus + offset] = value;
    return true;
}

std::uint32_t DebugTarget::ReadDbgmcu(std::uint32_t offset) const {
    if (offset == 0) return DbgmcuIdCode;
    const auto found = FPlainRegisters.find(DbgmcuOnBus + offset);
    return found != FPlainRegisters.end() ? found->second : 0;
}

std::optional<std::uint32_t> DebugTarget::ReadBus(std::uint32_t address, unsigned size) {
    FlashInterface& flash = FDevice.EmbeddedFlash();
    flash.Settle();
    const std::uint32_t word = address & ~3u;
    if (Contains(PrivatePeripherals, address)) return Lanes(ReadPrivate(word), address, size);
    if (Contains(DbgmcuPage, address)) return Lanes(ReadDbgmcu(word - DbgmcuOnBus), address, size);
    if (Contains(FlashRegisters, address)) {
        try {
            return Lanes(flash.Read(word - FlashInterface::Base), address, size);
        } catch (const std::exception&) {
            return 0;  // registers the model lacks read as zero
        }
    }
    if (Contains(SystemMemory, address))
        return Lanes(word == (FlashInterface::FlashSizeAddress & ~3u) ? FlashInterface::FlashSizeKb : 0, address, size);
    // Under read protection the debugger's reads of user flash end in a bus error.
    if (FlashInterface::IsUserFlash(address) && flash.ReadProtected()) return std::nullopt;
    try {
        const std::vector<std::uint8_t> bytes = FDevice.ReadBytes(address, size);
        std::uint32_t value = 0;
        for (unsigned i = 0; i < size; ++i) value |= std::uint32_t{bytes[i]} << 8 * i;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool DebugTarget::WriteBus(std::uint32_t address, unsigned size, std::uint32_t value) {
    FlashInterface& flash = FDevice.EmbeddedFlash();
    flash.Settle();
    if (Contains(PrivatePeripherals, address)) {
        if (size == 4) WritePrivate(address, value);
        return true;
    }
    if (Contains(DbgmcuPage, address)) {
        if (size == 4) FPlainRegisters[address] = value;
        return true;
    }
    if (Contains(FlashRegisters, address)) {
        try {
            if (size == 4) flash.Write(address - FlashInterface::Base, value);
        } catch (const std::exception&) {}
        return true;
    }
    if (Contains(SystemMemory, address)) return false;
    if (FlashInterface::IsUserFlash(address)) {
        if (flash.ReadProtected()) return false;
        flash.Store(address, size, value);
        flash.Settle();
        return true;
    }
    try {
        const std::array<std::uint8_t, 4> bytes = Engine::WordBytes(value);
        FDevice.WriteBytes(address, std::span(bytes.data(), size));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::uint32_t DebugTarget::ReadPrivate(std::uint32_t address) {
    switch (address) {
        case DHCSR: {
            const std::uint32_t status = S_REGRDY | (FHalted ? S_HALT : 0) | (FLockedUp ? S_LOCKUP : 0) |
                                         (FRetired ? S_RETIRE_ST : 0) | (FWasReset ? S_RESET_ST : 0);
            FRetired = FWasReset = false;
            return status | FControl;
        }
        case DCRSR:
            return 0;
        case DCRDR:
            return FDcrdr;
        case DEMCR:
            return FDemcr;
        case DFSR:
            return FDfsr;
        case MVFR0:
            return Mvfr0DoublePrecision;
        case MVFR1:
            return Mvfr1DoublePrecision;
        case FP_CTRL:
            return FpCtrlEightComparators | (FFpbEnabled ? FpCtrlEnable : 0);
        case DWT_CTRL:
            return DwtFourComparators;
        default:
            break;
    }
    if (Contains(FpbAndDwt, address)) {
        const auto found = FPlainRegisters.find(address);
        return found != FPlainRegisters.end() ? found->second : 0;
    }
    if (Contains(SystemControlPage, address)) {
        try {
            return FDevice.SystemControlSpace().Read(address - SystemControl::Base);
        } catch (const std::exception&) {}
    }
    return 0;  // the rest of the private peripheral bus reads as zero
}

void DebugTarget::WritePrivate(std::uint32_t address, std::uint32_t value) {
    switch (address) {
        case DHCSR:
            WriteDhcsr(value);
            return;
        case DCRSR:
            TransferRegister(value);
            return;
        case DCRDR:
            FDcrdr = value;
            return;
        case DEMCR:
            FDemcr = value & DemcrWritable;
            return;
        case DFSR:
            FDfsr &= ~(value & DfsrBits);
            return;
        case FP_CTRL:
            if (value & FpCtrlKey) FFpbEnabled = value & FpCtrlEnable;
            return;
        case AIRCR:
            if (value >> 16 != AircrKey || !(value & (AircrSysResetReq | AircrVectReset))) return;
            FDevice.SystemReset();
            ComeOutOfReset();
            return;
        default:
            break;
    }
    if (Contains(FpbAndDwt, address)) FPlainRegisters[address] = value;
}

void DebugTarget::WriteDhcsr(std::uint32_t value) {
    if (value >> 16 != DebugKey) return;
    FControl = value & (C_DEBUGEN | C_HALT | C_STEP | C_MASKINTS);
    if (!(FControl & C_DEBUGEN)) {
        FControl = 0;
        FHalted = false;
        return;
    }
    if (FControl & C_HALT) {
        if (FLockedUp || !FHalted) Halt(DFSR_HALTED);
        return;
    }
    if (!FHalted) return;
    if (FControl & C_STEP) {
        Execute(1);
        if (Running()) Halt(DFSR_HALTED);
        return;
    }
    FHalted = false;
}

void DebugTarget::Halt(std::uint32_t reason) {
    FHalted = true;
    FLockedUp = false;
    FDfsr |= reason;
}

void DebugTarget::HoldReset(bool held) {
    if (held == FResetHeld) return;
    FResetHeld = held;
    if (held) return;
    FDevice.SystemReset();
    ComeOutOfReset();
}

void DebugTarget::ComeOutOfReset() {
    // The debug block keeps its state through a system reset; a vector catch halts the
    // core before its first instruction.
    FWasReset = true;
    FLockedUp = false;
    FHalted = false;
    if ((FControl & C_DEBUGEN) && (FDemcr & VC_CORERESET)) Halt(DFSR_VCATCH);
}

void DebugTarget::RunSlice(std::uint64_t instructions) {
    if (Running()) Execute(instructions);
}

void DebugTarget::Execute(std::uint64_t instructions) {
    try {
        const bool breakpoint = FDevice.RunForDebugger(instructions);
        FRetired = true;
        FDevice.EmbeddedFlash().Settle();
        if (!breakpoint) return;
        if (FControl & C_DEBUGEN)
            Halt(DFSR_BKPT);
        else
            FLockedUp = true;  // a breakpoint without a debugger escalates to a fault
    } catch (const std::exception&) {
        FDevice.EmbeddedFlash().Settle();
        FLockedUp = true;
    }
}

void DebugTarget::TransferRegister(std::uint32_t request) {
    const std::uint32_t selector = request & DcrsrSelector;
    if (request & DcrsrWrite)
        SetCoreRegister(selector, FDcrdr);
    else
        FDcrdr = CoreRegister(selector);
}

std::uint32_t DebugTarget::CoreRegister(std::uint32_t selector) {
    Engine& core = FDevice.Core();
    if (selector < SelSp) return core.Reg(UC_ARM_REG_R0 + static_cast<int>(selector));
    if (selector >= SelFirstS && selector <= SelLastS)
        return core.Reg(UC_ARM_REG_S0 + static_cast<int>(selector - SelFirstS));
    switch (selector) {
        case SelSp:
            return core.Reg(UC_ARM_REG_SP);
        case SelLr:
            return core.Reg(UC_ARM_REG_LR);
        case SelPc:
            return core.Reg(UC_ARM_REG_PC) & ~1u;
        case SelXpsr:
            return core.Reg(UC_ARM_REG_XPSR);
        case SelMsp:
            return core.Reg(UC_ARM_REG_MSP);
        case SelPsp:
            return core.Reg(UC_ARM_REG_PSP);
        case SelSpecial:
            return core.Reg(UC_ARM_REG_CONTROL) << 24 | (core.Reg(UC_ARM_REG_FAULTMASK) & 0xFF) << 16 |
                   (core.Reg(UC_ARM_REG_BASEPRI) & 0xFF) << 8 | (core.Reg(UC_ARM_REG_PRIMASK) & 0xFF);
        case SelFpscr:
            return core.Reg(UC_ARM_REG_FPSCR);
        default:
            return 0;
    }
}

void DebugTarget::SetCoreRegister(std::uint32_t selector, std::uint32_t value) {
    Engine& core = FDevice.Core();
    if (selector < SelSp) return core.SetReg(UC_ARM_REG_R0 + static_cast<int>(selector), value);
    if (selector >= SelFirstS && selector <= SelLastS)
        return core.SetReg(UC_ARM_REG_S0 + static_cast<int>(selector - SelFirstS), value);
    switch (selector) {
        case SelSp:
            return core.SetReg(UC_ARM_REG_SP, value);
        case SelLr:
            return core.SetReg(UC_ARM_REG_LR, value);
        case SelPc:
            return core.SetReg(UC_ARM_REG_PC, value | 1);
        case SelXpsr:
            return core.SetReg(UC_ARM_REG_XPSR, value);
        case SelMsp:
            return core.SetReg(UC_ARM_REG_MSP, value);
        case SelPsp:
            return core.SetReg(UC_ARM_REG_PSP, value);
        case SelSpecial:
            core.SetReg(UC_ARM_REG_CONTROL, value >> 24);
            core.SetReg(UC_ARM_REG_FAULTMASK, value >> 16 & 0xFF);
            core.SetReg(UC_ARM_REG_BASEPRI, value >> 8 & 0xFF);
            core.SetReg(UC_ARM_REG_PRIMASK, value & 0xFF);
            return;
        case SelFpscr:
            return core.SetReg(UC_ARM_REG_FPSCR, value);
        default:
            return;
    }
}

}  // namespace quillmark::sim
