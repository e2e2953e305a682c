#include "Device.h"

#include <algorithm>
#include <bit>
#include <random>

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t Erased = 0xFF;
constexpr MemoryWindow Rams[] = {Itcm, Dtcm, AxiSram, AhbSram, SrdSram};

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
    gpio_.SetExternalLevel('E', Gpio::ChargingPin, true);  // not charging
    WatchCallerStack();
    gpio_.OnButtonPortRead([this] { stock_.Polls().ButtonsRead(buttons_.Pressed()); });
    WatchMemoryAccesses();
    data_cache_.OnMemoryWrite([this](std::uint32_t address, std::uint32_t size) {
        ltdc_.MemoryWritten(address, size);
        sram_ecc_.Store(address, size);
    });
    system_control_.OnDataCacheMaintenance(
        [this](std::uint32_t reg, std::uint32_t value) { data_cache_.Maintain(reg, value); });
    system_control_.OnResetRequest([this] {
        reset_requested_ = true;
        engine_.Stop();
    });
    stock_.OnStockStart([this] { stop_ = RunResult::Stop::StockStart; });
    stock_.OnPause([this] {
        stop_ = RunResult::Stop::Paused;
        engine_.Stop();
    });
    engine_.ObserveDeviceAccesses([this](const Engine::DeviceAccess& access) {
        if (tracing_)
            register_accesses_.push_back({access.address, access.value, access.write,
                                          engine_.Reg(UC_ARM_REG_PRIMASK) != 0, engine_.Instructions()});
    });
}

void Device::MapMemories() {
    for (const MemoryWindow& flash : {FlashBank1, FlashBank2}) {
        engine_.MapMemory(flash.base, flash.size, Engine::Access::ReadExecute);
        engine_.WriteMemory(flash.base, std::vector<std::uint8_t>(flash.size, Erased));
    }
    for (const MemoryWindow& ram : Rams) engine_.MapMemory(ram.base, ram.size, Engine::Access::All);
}

void Device::MapPeripherals() {
    engine_.MapDevice(SystemControl::Base, SystemControl::Size, system_control_);
    engine_.MapDevice(Gpio::Base, Gpio::Size, gpio_);
    engine_.MapDevice(Ltdc::Base, Ltdc::Size, ltdc_);
    engine_.MapDevice(Octospi::Base, Octospi::Size, octospi_);
    engine_.MapDevice(Rtc::Base, Rtc::Size, rtc_);
    engine_.MapDevice(Adc::Base, Adc::Size, adc_);
    engine_.MapDevice(FlashInterface::Base, FlashInterface::Size, flash_interface_);
}

void Device::WatchCallerStack() {
    // Stores into the caller's stack and the same size again below it, made while the
    // stack pointer lies there: a copy into that memory from another stack is no stack use.
    constexpr std::uint32_t Watched = CallerState::StackTop - 2 * CallerState::StackSize;
    engine_.HookStores(Watched, CallerState::StackTop - 1, [this](std::uint32_t address, unsigned, std::uint32_t) {
        const std::uint32_t sp = engine_.Reg(UC_ARM_REG_SP);
        if (sp < Watched || sp > CallerState::StackTop) return;
        if (address < CallerState::StackBottom)
            throw Error("stack overflow: store at " + Hex32(address) + " below the caller's stack of " +
                        std::to_string(CallerState::StackSize) + " bytes");
        deepest_stack_use_ = std::max(deepest_stack_use_, CallerState::StackTop - address);
    });
}

void Device::WatchMemoryAccesses() {
    engine_.HookLoads(0, 0xFFFFFFFF, [this](std::uint32_t address, unsigned size, std::uint32_t) {
        CheckAlignment("load", address, size);
        // Loads the data cache serves from its lines do not reach the RAM.
        if (!(data_cache_.Covers(address) && system_control_.DataCacheOn())) sram_ecc_.Load(address, size);
    });
    engine_.HookStores(0, 0xFFFFFFFF, [this](std::uint32_t address, unsigned size, std::uint32_t value) {
        CheckAlignment("store", address, size);
        // The data cache passes what reaches AXI SRAM on (OnMemoryWrite).
        if (data_cache_.Covers(address))
            data_cache_.Store(address, size, value, system_control_.DataCacheOn());
        else
            sram_ecc_.Store(address, size);
    });
}

void Device::CheckAlignment(const char* access, std::uint32_t address, unsigned size) {
    if (address % size == 0) return;
    const std::uint32_t instruction = engine_.CurrentInstruction();
    if (instruction - PayloadCode.base >= PayloadCode.size) return;  // not the payload's code
    ++unaligned_accesses_;
    if (!count_breaches_)
        throw Error("unaligned " + std::to_string(size) + "-byte " + access + " at " + Hex32(address) +
                    " by the payload's code");
}

void Device::CheckNoPendingSramWrite() {
    const std::vector<SramEcc::Pending> pending = sram_ecc_.PendingWrites();
    if (pending.empty() || count_breaches_) return;
    throw Error("device model: system reset requested at PC " + Hex32(engine_.CurrentInstruction()) +
                " while a partial write waits for its ECC word, which the reset loses: " + pending.front().Describe());
}

void Device::LoadInternalFlash(std::span<const std::uint8_t> image) {
    if (image.size() > FlashBank1.size)
        throw Error("internal flash image of " + std::to_string(image.size()) + " bytes is larger than bank 1");
    engine_.WriteMemory(FlashBank1.base, image);
}

void Device::LoadFlashBank2(std::span<const std::uint8_t> image) {
    if (image.size() > FlashBank2.size)
        throw Error("flash bank 2 image of " + std::to_string(image.size()) + " bytes is larger than bank 2");
    engine_.WriteMemory(FlashBank2.base, image);
}

void Device::AttachExternalFlash(std::uint32_t size, std::span<const std::uint8_t> image) {
    if (external_flash_attached_) throw Error("the external flash is attached already");
    if (!std::has_single_bit(size) || size < 0x10000 || size > 0x10000000)
        throw Error("external flash size " + Hex32(size) + " is not a power of two from 64 KB to 256 MB");
    if (image.size() > size)
        throw Error("external flash image of " + std::to_string(image.size()) + " bytes is larger than the chip");
    engine_.MapMemory(ExternalFlashBase, size, Engine::Access::ReadExecute);
    std::vector<std::uint8_t> contents(size, Erased);
    std::copy(image.begin(), image.end(), contents.begin());
    engine_.WriteMemory(ExternalFlashBase, contents);
    // Memory-mapped reads reach only as far as DCR1's device size, whatever the chip holds.
    engine_.HookLoads(
        ExternalFlashBase, ExternalFlashBase + (size - 1), [this](std::uint32_t address, unsigned, std::uint32_t) {
            const std::uint64_t window = octospi_.WindowSize();
            if (address - ExternalFlashBase >= window)
                throw Error("bus error: read at " + Hex32(address) + " beyond the " + std::to_string(window >> 10) +
                            " KB flash window that OCTOSPI1 DCR1 configures");
        });
    external_flash_attached_ = true;
}

void Device::SetUpRunningStockFirmware() {
    system_control_.SetCcr(SystemControl::CcrAtReset | SystemControl::CCR_IC | SystemControl::CCR_DC);
    system_control_.SetPriorityGroup(0x300);  // four bits of pre-emption priority
    system_control_.SetInterruptEnables(0, 0x01000440);
    system_control_.SetInterruptEnables(1, 0x00200000);
    system_control_.SetInterruptEnables(2, 0x00000010);
    gpio_.MakeOutput('E', 3);
    gpio_.SetOutput('E', 1u << 3);  // PE3 high

    // 320 x 240 panel: sync 10/2, back porch 20/2, front porch 10/4.
    ltdc_.SetGlobal(Ltdc::LTDC_SSCR, 0x00090001);
    ltdc_.SetGlobal(Ltdc::LTDC_BPCR, 0x001D0003);
    ltdc_.SetGlobal(Ltdc::LTDC_AWCR, 0x015D00F3);
    ltdc_.SetGlobal(Ltdc::LTDC_TWCR, 0x016700F7);
    ltdc_.SetGlobal(Ltdc::LTDC_GCR, 0x00002220 | Ltdc::GCR_LTDCEN);
    const std::uint32_t layer_buffers[2] = {stock::FrameBuffer1, stock::FrameBuffer1 + 2 * stock::FrameBufferSize};
    const std::uint32_t layer_formats[2] = {2 /* RGB565 */, 4 /* ARGB4444 */};
    for (unsigned layer = 0; layer < 2; ++layer) {
        ltdc_.SetLayer(layer, Ltdc::CR, 1);  // LEN
        ltdc_.SetLayer(layer, Ltdc::WHPCR, (0x1D + 320) << 16 | (0x1D + 1));
        ltdc_.SetLayer(layer, Ltdc::WVPCR, (0x03 + 240) << 16 | (0x03 + 1));
        ltdc_.SetLayer(layer, Ltdc::PFCR, layer_formats[layer]);
        ltdc_.SetLayer(layer, Ltdc::CACR, 0xFF);
        ltdc_.SetLayer(layer, Ltdc::BFCR, 0x0607);
        ltdc_.SetLayer(layer, Ltdc::CFBAR, layer_buffers[layer]);
        ltdc_.SetLayer(layer, Ltdc::CFBLR, 640 << 16 | (640 + 7));
        ltdc_.SetLayer(layer, Ltdc::CFBLNR, 240);
    }

    octospi_.SetDcr1(0x01130200);  // Macronix type, 1 MB (DEVSIZE 19), CSHT 2
    adc_.SetCr(0x10000001);        // voltage regulator and converter on
    adc_.SetReading(11765);        // about 3.8 V
    engine_.Write32(stock::CoreClockWord, ModelClock::CoreClockHz);
    engine_.Write32(stock::ButtonWord, 0);
}

std::vector<std::uint8_t> Device::ReadBytes(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    engine_.ReadMemory(address, bytes);
    return bytes;
}

void Device::WriteBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    engine_.WriteMemory(address, bytes);
    data_cache_.WriteThrough(address, bytes);
}

void Device::Write32(std::uint32_t address, std::uint32_t value) { WriteBytes(address, Engine::WordBytes(value)); }

std::vector<std::uint8_t> Device::ReadMemoryBehindCache(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes = ReadBytes(address, count);
    data_cache_.ReadMemory(address, bytes);
    return bytes;
}

void Device::AddStopAddress(std::uint32_t address) {
    const std::uint32_t at = address & ~1u;
    if (!stop_addresses_.insert(at).second) return;  // its hook is in place already
    engine_.HookCode(at, at, [this, at](std::uint32_t) {
        if (!stop_addresses_.count(at)) return;
        stop_ = RunResult::Stop::StopAddress;
        engine_.Stop();
    });
}

void Device::PerformSystemReset() {
    ++system_resets_;
    data_cache_.DropAll();
    for (const SramEcc::Pending& lost : sram_ecc_.Drop()) {
        bytes_lost_at_reset_ += lost.WrittenBytes();
        for (std::uint32_t i = 0; i < lost.block->word; ++i)
            if (lost.written >> i & 1) WriteBytes(lost.word + i, std::span(&lost.before[i], 1));
    }
    StartFromResetState();
}

void Device::StartFromResetState() {
    stock_.Polls().DropPoll();
    for (MmioDevice* peripheral : std::initializer_list<MmioDevice*>{&system_control_, &gpio_, &ltdc_, &octospi_, &rtc_,
                                                                     &adc_, &flash_interface_})
        peripheral->Reset();
    engine_.SetReg(UC_ARM_REG_CONTROL, 0);
    engine_.SetReg(UC_ARM_REG_PRIMASK, 0);
    engine_.SetReg(UC_ARM_REG_BASEPRI, 0);
    engine_.SetReg(UC_ARM_REG_FAULTMASK, 0);
    for (int reg = UC_ARM_REG_R0; reg <= UC_ARM_REG_R12; ++reg) engine_.SetReg(reg, 0);
    engine_.SetReg(UC_ARM_REG_LR, 0xFFFFFFFF);
    // The core fetches its stack pointer and reset handler from the boot address.
    engine_.SetReg(UC_ARM_REG_SP, engine_.Read32(FlashBank1.base));
    engine_.SetReg(UC_ARM_REG_PC, engine_.Read32(FlashBank1.base + 4));
}

RunResult Device::Run(std::uint32_t pc, std::uint32_t return_address, std::uint64_t budget) {
    return_address_ = return_address;
    const std::uint64_t first = engine_.Instructions();
    engine_.SetInstructionLimit(first + budget);
    stop_.reset();
    for (;;) {
        reset_requested_ = false;
        const uc_err status = engine_.Start(pc, return_address);
        if (auto failure = engine_.TakeFailure())
            throw Error("device model: " + *failure + " at PC " + Hex32(engine_.CurrentInstruction()) + " after " +
                        std::to_string(engine_.Instructions() - first) + " instructions");
        if (status != UC_ERR_OK)
            throw Error(std::string("device model: ") + uc_strerror(status) + " at PC " +
                        Hex32(engine_.CurrentInstruction()));
        if (reset_requested_) {
            CheckNoPendingSramWrite();
            PerformSystemReset();
            pc = engine_.Reg(UC_ARM_REG_PC);
            continue;
        }
        const std::uint32_t at = engine_.Reg(UC_ARM_REG_PC);
        const std::uint64_t executed = engine_.Instructions() - first;
        if (stop_) return {*stop_, at, executed};
        if (at == (return_address & ~1u)) return {RunResult::Stop::Returned, at, executed};
        throw Error("device model: run stopped unexpectedly at PC " + Hex32(at));
    }
}

bool Device::RunForDebugger(std::uint64_t count) {
    engine_.SetInstructionLimit(UINT64_MAX);
    engine_.HaltOnBreakpoint(true);
    reset_requested_ = false;
    const uc_err status = engine_.StartFor(engine_.Reg(UC_ARM_REG_PC), count);
    engine_.HaltOnBreakpoint(false);
    if (auto failure = engine_.TakeFailure())
        throw Error("device model: " + *failure + " at PC " + Hex32(engine_.CurrentInstruction()));
    if (status != UC_ERR_OK)
        throw Error(std::string("device model: ") + uc_strerror(status) + " at PC " +
                    Hex32(engine_.CurrentInstruction()));
    if (reset_requested_) PerformSystemReset();
    return engine_.TakeBreakpoint();
}

RunResult Device::Continue(std::uint64_t budget) { return Run(engine_.Reg(UC_ARM_REG_PC), return_address_, budget); }

RunResult Device::ResetAndRun(std::uint64_t budget) {
    PerformSystemReset();
    return Run(engine_.Reg(UC_ARM_REG_PC), CallerState::ReturnTrap, budget);
}

RunResult Device::PowerOnAndRun(std::uint64_t seed, std::uint64_t budget) {
    data_cache_.DropAll();
    sram_ecc_.Drop();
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
    return Run(engine_.Reg(UC_ARM_REG_PC), CallerState::ReturnTrap, budget);
}

void Device::SetCallerRegisters(const CallerState& state) {
    for (int i = 0; i < 13; ++i) engine_.SetReg(UC_ARM_REG_R0 + i, state.r[i]);
    engine_.SetReg(UC_ARM_REG_SP, state.sp);
    engine_.SetReg(UC_ARM_REG_LR, state.lr);
}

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
    if (arguments.size() > 4) throw Error("device model: calls take at most four arguments");
    CallerState state;
    std::copy(arguments.begin(), arguments.end(), state.r.begin());
    SetCallerRegisters(state);
    return Run(address, state.lr, budget);
}

}  // namespace quillmark::sim
