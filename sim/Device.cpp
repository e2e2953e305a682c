#include "Device.h"

#include <algorithm>
#include <bit>
#include <random>

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t Erased = 0xFF;
constexpr MemoryWindow Rams[] = {Itcm, Dtcm, AxiSram, AhbSram, SrdSram};

// In these Thumb-2 branches, bits 15, 14 and 12 of the second halfword tell the kinds apart. The
// mask 0xD000 leaves out bits 13 and 11, which vary with the branch distance. F000 F801 gives
// 0xD000, a BL; F000 B801 gives 0x9000, a B.W.
bool IsBl(std::uint16_t first, std::uint16_t second) {
    return (first & 0xF800) == 0xF000 && (second & 0xD000) == 0xD000;
}
bool IsBw(std::uint16_t first, std::uint16_t second) {
    return (first & 0xF800) == 0xF000 && (second & 0xD000) == 0x9000;
}
}  // namespace

Device::Device() {
    MapMemories();
    MapPeripherals();
    FGpio.SetExternalLevel('E', Gpio::ChargingPin, true);  // not charging
    WatchCallerStack();
    FGpio.OnButtonPortRead([this] { FStock.Polls().ButtonsRead(FButtons.Pressed()); });
    WatchMemoryAccesses();
    FDataCache.OnMemoryWrite([this](std::uint32_t address, std::uint32_t size) {
        FLtdc.MemoryWritten(address, size);
        FSramEcc.Store(address, size);
    });
    FSystemControl.OnDataCacheMaintenance(
        [this](std::uint32_t reg, std::uint32_t value) { FDataCache.Maintain(reg, value); });
    FSystemControl.OnResetRequest([this] {
        FResetRequested = true;
        FEngine.Stop();
    });
    FStock.OnStockStart([this] { FStop = RunResult::Stop::StockStart; });
    FStock.OnPause([this] {
        FStop = RunResult::Stop::Paused;
        FEngine.Stop();
    });
    FEngine.ObserveDeviceAccesses([this](const Engine::DeviceAccess& access) {
        if (FTracing)
            FRegisterAccesses.push_back({access.address, access.value, access.write,
                                         FEngine.Reg(UC_ARM_REG_PRIMASK) != 0, FEngine.Instructions()});
    });
}

void Device::MapMemories() {
    for (const MemoryWindow& flash : {FlashBank1, FlashBank2}) {
        FEngine.MapMemory(flash.base, flash.size, Engine::Access::ReadExecute);
        FEngine.WriteMemory(flash.base, std::vector<std::uint8_t>(flash.size, Erased));
    }
    for (const MemoryWindow& ram : Rams) FEngine.MapMemory(ram.base, ram.size, Engine::Access::All);
}

void Device::MapPeripherals() {
    FEngine.MapDevice(SystemControl::Base, SystemControl::Size, FSystemControl);
    FEngine.MapDevice(Gpio::Base, Gpio::Size, FGpio);
    FEngine.MapDevice(Ltdc::Base, Ltdc::Size, FLtdc);
    FEngine.MapDevice(Octospi::Base, Octospi::Size, FOctospi);
    FEngine.MapDevice(Rtc::Base, Rtc::Size, FRtc);
    FEngine.MapDevice(Adc::Base, Adc::Size, FAdc);
    FEngine.MapDevice(FlashInterface::Base, FlashInterface::Size, FFlashInterface);
}

void Device::WatchCallerStack() {
    // Stores into the caller's stack and the same size again below it, made while the
    // stack pointer lies there: a copy into that memory from another stack is no stack use.
    constexpr std::uint32_t Watched = CallerState::StackTop - 2 * CallerState::StackSize;
    FEngine.HookStores(Watched, CallerState::StackTop - 1, [this](std::uint32_t address, unsigned, std::uint32_t) {
        const std::uint32_t sp = FEngine.Reg(UC_ARM_REG_SP);
        if (sp < Watched || sp > CallerState::StackTop) return;
        if (address < CallerState::StackBottom)
            throw Error("stack overflow: store at " + Hex32(address) + " below the caller's stack of " +
                        std::to_string(CallerState::StackSize) + " bytes");
        FDeepestStackUse = std::max(FDeepestStackUse, CallerState::StackTop - address);
    });
}

void Device::WatchMemoryAccesses() {
    FEngine.HookLoads(0, 0xFFFFFFFF, [this](std::uint32_t address, unsigned size, std::uint32_t) {
        CheckAlignment("load", address, size);
        // Loads the data cache serves from its lines do not reach the RAM.
        if (!(FDataCache.Covers(address) && FSystemControl.DataCacheOn())) FSramEcc.Load(address, size);
    });
    FEngine.HookStores(0, 0xFFFFFFFF, [this](std::uint32_t address, unsigned size, std::uint32_t value) {
        CheckAlignment("store", address, size);
        // The data cache passes what reaches AXI SRAM on (OnMemoryWrite).
        if (FDataCache.Covers(address))
            FDataCache.Store(address, size, value, FSystemControl.DataCacheOn());
        else
            FSramEcc.Store(address, size);
    });
}

void Device::CheckAlignment(const char* access, std::uint32_t address, unsigned size) {
    if (address % size == 0) return;
    const std::uint32_t instruction = FEngine.CurrentInstruction();
    if (instruction - PayloadCode.base >= PayloadCode.size) return;  // not the payload's code
    ++FUnalignedAccesses;
    if (!FCountBreaches)
        throw Error("unaligned " + std::to_string(size) + "-byte " + access + " at " + Hex32(address) +
                    " by the payload's code");
}

void Device::CheckNoPendingSramWrite() {
    const std::vector<SramEcc::Pending> pending = FSramEcc.PendingWrites();
    if (pending.empty() || FCountBreaches) return;
    throw Error("device model: system reset requested at PC " + Hex32(FEngine.CurrentInstruction()) +
                " while a partial write waits for its ECC word, which the reset loses: " + pending.front().Describe());
}

void Device::LoadInternalFlash(std::span<const std::uint8_t> image) {
    if (image.size() > FlashBank1.size)
        throw Error("internal flash image of " + std::to_string(image.size()) + " bytes is larger than bank 1");
    FEngine.WriteMemory(FlashBank1.base, image);
}

void Device::LoadFlashBank2(std::span<const std::uint8_t> image) {
    if (image.size() > FlashBank2.size)
        throw Error("flash bank 2 image of " + std::to_string(image.size()) + " bytes is larger than bank 2");
    FEngine.WriteMemory(FlashBank2.base, image);
}

void Device::AttachExternalFlash(std::uint32_t size, std::span<const std::uint8_t> image) {
    if (FExternalFlashAttached) throw Error("the external flash is attached already");
    if (!std::has_single_bit(size) || size < 0x10000 || size > 0x10000000)
        throw Error("external flash size " + Hex32(size) + " is not a power of two from 64 KB to 256 MB");
    if (image.size() > size)
        throw Error("external flash image of " + std::to_string(image.size()) + " bytes is larger than the chip");
    FEngine.MapMemory(ExternalFlashBase, size, Engine::Access::ReadExecute);
    std::vector<std::uint8_t> contents(size, Erased);
    std::copy(image.begin(), image.end(), contents.begin());
    FEngine.WriteMemory(ExternalFlashBase, contents);
    // Memory-mapped reads reach only as far as DCR1's device size, whatever the chip holds.
    FEngine.HookLoads(
        ExternalFlashBase, ExternalFlashBase + (size - 1), [this](std::uint32_t address, unsigned, std::uint32_t) {
            const std::uint64_t window = FOctospi.WindowSize();
            if (address - ExternalFlashBase >= window)
                throw Error("bus error: read at " + Hex32(address) + " beyond the " + std::to_string(window >> 10) +
                            " KB flash window that OCTOSPI1 DCR1 configures");
        });
    FExternalFlashAttached = true;
}

void Device::SetUpRunningStockFirmware() {
    FSystemControl.SetCcr(SystemControl::CcrAtReset | SystemControl::CCR_IC | SystemControl::CCR_DC);
    FSystemControl.SetPriorityGroup(0x300);  // four bits of pre-emption priority
    FSystemControl.SetInterruptEnables(0, 0x01000440);
    FSystemControl.SetInterruptEnables(1, 0x00200000);
    FSystemControl.SetInterruptEnables(2, 0x00000010);
    FGpio.MakeOutput('E', 3);
    FGpio.SetOutput('E', 1u << 3);  // PE3 high

    // 320 x 240 panel: sync 10/2, back porch 20/2, front porch 10/4.
    FLtdc.SetGlobal(Ltdc::LTDC_SSCR, 0x00090001);
    FLtdc.SetGlobal(Ltdc::LTDC_BPCR, 0x001D0003);
    FLtdc.SetGlobal(Ltdc::LTDC_AWCR, 0x015D00F3);
    FLtdc.SetGlobal(Ltdc::LTDC_TWCR, 0x016700F7);
    FLtdc.SetGlobal(Ltdc::LTDC_GCR, 0x00002220 | Ltdc::GCR_LTDCEN);
    const std::uint32_t layer_buffers[2] = {stock::FrameBuffer1, stock::FrameBuffer1 + 2 * stock::FrameBufferSize};
    const std::uint32_t layer_formats[2] = {2 /* RGB565 */, 4 /* ARGB4444 */};
    for (unsigned layer = 0; layer < 2; ++layer) {
        FLtdc.SetLayer(layer, Ltdc::CR, 1);  // LEN
        FLtdc.SetLayer(layer, Ltdc::WHPCR, (0x1D + 320) << 16 | (0x1D + 1));
        FLtdc.SetLayer(layer, Ltdc::WVPCR, (0x03 + 240) << 16 | (0x03 + 1));
        FLtdc.SetLayer(layer, Ltdc::PFCR, layer_formats[layer]);
        FLtdc.SetLayer(layer, Ltdc::CACR, 0xFF);
        FLtdc.SetLayer(layer, Ltdc::BFCR, 0x0607);
        FLtdc.SetLayer(layer, Ltdc::CFBAR, layer_buffers[layer]);
        FLtdc.SetLayer(layer, Ltdc::CFBLR, 640 << 16 | (640 + 7));
        FLtdc.SetLayer(layer, Ltdc::CFBLNR, 240);
    }

    FOctospi.SetDcr1(0x01130200);  // Macronix type, 1 MB (DEVSIZE 19), CSHT 2
    FAdc.SetCr(0x10000001);        // voltage regulator and converter on
    FAdc.SetReading(11765);        // about 3.8 V
    FEngine.Write32(stock::CoreClockWord, ModelClock::CoreClockHz);
    FEngine.Write32(stock::ButtonWord, 0);
}

std::vector<std::uint8_t> Device::ReadBytes(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    FEngine.ReadMemory(address, bytes);
    return bytes;
}

void Device::WriteBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    FEngine.WriteMemory(address, bytes);
    FDataCache.WriteThrough(address, bytes);
}

void Device::Write32(std::uint32_t address, std::uint32_t value) { WriteBytes(address, Engine::WordBytes(value)); }

std::vector<std::uint8_t> Device::ReadMemoryBehindCache(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes = ReadBytes(address, count);
    FDataCache.ReadMemory(address, bytes);
    return bytes;
}

void Device::AddStopAddress(std::uint32_t address) {
    const std::uint32_t at = address & ~1u;
    if (!FStopAddresses.insert(at).second) return;  // its hook is in place already
    FEngine.HookCode(at, at, [this, at](std::uint32_t) {
        if (!FStopAddresses.count(at)) return;
        FStop = RunResult::Stop::StopAddress;
        FEngine.Stop();
    });
}

void Device::PerformSystemReset() {
    ++FSystemResets;
    FDataCache.DropAll();
    for (const SramEcc::Pending& lost : FSramEcc.Drop()) {
        FBytesLostAtReset += lost.WrittenBytes();
        for (std::uint32_t i = 0; i < lost.block->word; ++i)
            if (lost.written >> i & 1) WriteBytes(lost.word + i, std::span(&lost.before[i], 1));
    }
    StartFromResetState();
}

void Device::StartFromResetState() {
    FStock.Polls().DropPoll();
    for (MmioDevice* peripheral :
         std::initializer_list<MmioDevice*>{&FSystemControl, &FGpio, &FLtdc, &FOctospi, &FRtc, &FAdc, &FFlashInterface})
        peripheral->Reset();
    FEngine.SetReg(UC_ARM_REG_CONTROL, 0);
    FEngine.SetReg(UC_ARM_REG_PRIMASK, 0);
    FEngine.SetReg(UC_ARM_REG_BASEPRI, 0);
    FEngine.SetReg(UC_ARM_REG_FAULTMASK, 0);
    for (int reg = UC_ARM_REG_R0; reg <= UC_ARM_REG_R12; ++reg) FEngine.SetReg(reg, 0);
    FEngine.SetReg(UC_ARM_REG_LR, 0xFFFFFFFF);
    // The core fetches its stack pointer and reset handler from the boot address.
    FEngine.SetReg(UC_ARM_REG_SP, FEngine.Read32(FlashBank1.base));
    FEngine.SetReg(UC_ARM_REG_PC, FEngine.Read32(FlashBank1.base + 4));
}

RunResult Device::Run(std::uint32_t pc, std::uint32_t return_address, std::uint64_t budget) {
    FReturnAddress = return_address;
    const std::uint64_t first = FEngine.Instructions();
    FEngine.SetInstructionLimit(first + budget);
    FStop.reset();
    for (;;) {
        FResetRequested = false;
        const uc_err status = FEngine.Start(pc, return_address);
        if (auto failure = FEngine.TakeFailure())
            throw Error("device model: " + *failure + " at PC " + Hex32(FEngine.CurrentInstruction()) + " after " +
                        std::to_string(FEngine.Instructions() - first) + " instructions");
        if (status != UC_ERR_OK)
            throw Error(std::string("device model: ") + uc_strerror(status) + " at PC " +
                        Hex32(FEngine.CurrentInstruction()));
        if (FResetRequested) {
            CheckNoPendingSramWrite();
            PerformSystemReset();
            pc = FEngine.Reg(UC_ARM_REG_PC);
            continue;
        }
        const std::uint32_t at = FEngine.Reg(UC_ARM_REG_PC);
        const std::uint64_t executed = FEngine.Instructions() - first;
        if (FStop) return {*FStop, at, executed};
        if (at == (return_address & ~1u)) return {RunResult::Stop::Returned, at, executed};
        throw Error("device model: run stopped unexpectedly at PC " + Hex32(at));
    }
}

bool Device::RunForDebugger(std::uint64_t count) {
    FEngine.SetInstructionLimit(UINT64_MAX);
    FEngine.HaltOnBreakpoint(true);
    FResetRequested = false;
    const uc_err status = FEngine.StartFor(FEngine.Reg(UC_ARM_REG_PC), count);
    FEngine.HaltOnBreakpoint(false);
    if (auto failure = FEngine.TakeFailure())
        throw Error("device model: " + *failure + " at PC " + Hex32(FEngine.CurrentInstruction()));
    if (status != UC_ERR_OK)
        throw Error(std::string("device model: ") + uc_strerror(status) + " at PC " +
                    Hex32(FEngine.CurrentInstruction()));
    if (FResetRequested) PerformSystemReset();
    return FEngine.TakeBreakpoint();
}

RunResult Device::Continue(std::uint64_t budget) { return Run(FEngine.Reg(UC_ARM_REG_PC), FReturnAddress, budget); }

RunResult Device::ResetAndRun(std::uint64_t budget) {
    PerformSystemReset();
    return Run(FEngine.Reg(UC_ARM_REG_PC), CallerState::ReturnTrap, budget);
}

RunResult Device::PowerOnAndRun(std::uint64_t seed, std::uint64_t budget) {
    FDataCache.DropAll();
    FSramEcc.Drop();
    std::mt19937_64 random(seed);
    for (const MemoryWindow& ram : Rams) {
        std::vector<std::uint8_t> bits(ram.size);
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            const std::uint64_t value = random();
            for (std::size_t b = 0; b < 8; ++b) bits[i + b] = static_cast<std::uint8_t>(value >> 8 * b);
        }
        WriteBytes(ram.base, bits);
    }
    StartFromResetState();
    return Run(FEngine.Reg(UC_ARM_REG_PC), CallerState::ReturnTrap, budget);
}

void Device::SetCallerRegisters(const CallerState& state) {
    for (int i = 0; i < 13; ++i) FEngine.SetReg(UC_ARM_REG_R0 + i, state.r[i]);
    FEngine.SetReg(UC_ARM_REG_SP, state.sp);
    FEngine.SetReg(UC_ARM_REG_LR, state.lr);
}

// The site has to be the instruction's even address, since four bytes are decoded from it. A BL at
// 0x08001000 sets LR itself and comes back to 0x08001004. A B.W leaves LR alone, so the called
// routine returns straight to state.lr.
RunResult Device::EnterCallSite(std::uint32_t site, const CallerState& state, std::uint64_t budget) {
    const std::vector<std::uint8_t> code = ReadBytes(site, 4);
    const std::uint16_t first = code[0] | code[1] << 8;
    const std::uint16_t second = code[2] | code[3] << 8;
    std::uint32_t return_address;
    if (IsBl(first, second))
        return_address = site + 4;
    else if (IsBw(first, second))
        return_address = state.lr;
    else
        throw Error("device model: no BL or B.W at call site " + Hex32(site));
    SetCallerRegisters(state);
    return Run(site, return_address, budget);
}

RunResult Device::Call(std::uint32_t address, std::initializer_list<std::uint32_t> arguments, std::uint64_t budget) {
    // The first four word arguments travel in r0 to r3; more would have to go on the stack, which
    // is not set up here.
    if (arguments.size() > 4) throw Error("device model: calls take at most four arguments");
    // A fresh state gives each call a full stack and zeros in the unused registers, while
    // DeepestStackUse() keeps its maximum across calls.
    CallerState state;
    std::copy(arguments.begin(), arguments.end(), state.r.begin());
    SetCallerRegisters(state);
    return Run(address, state.lr, budget);
}

}  // namespace quillmark::sim
