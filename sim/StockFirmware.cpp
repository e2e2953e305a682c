#include "StockFirmware.h"

#include <algorithm>

#include "Error.h"
#include "MemoryMap.h"
#include "StockPrintf.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t Scrambled = 0xDEADC0DE;
constexpr std::uint32_t LongestString = 4096;
constexpr std::uint32_t LongestData = 0x10000;

std::uint32_t Status(int result) { return static_cast<std::uint32_t>(result); }
}  // namespace

StockFirmware::StockFirmware(Engine& engine, ModelClock& clock, Buttons& buttons, SpiNorFlash& flash)
    : FEngine(engine), FClock(clock), FButtons(buttons), FFlash(flash) {
    // Continued into at reset: the stock firmware would start here, which the model ends.
    Install(stock::ResetHandler, [this](const Call&) {
        if (FOnStockStart) FOnStockStart();
        FEngine.Stop();
    });
    Install(stock::DataInit, [this](const Call& call) { Return(call, std::nullopt); });
    Install(stock::PassThrough, [this](const Call& call) { Return(call, FResults.passThrough); });
    // Every input poll of the payload calls the service routine once, and the delay
    // routine once unless it scrolls fast; the button script moves on at the poll's end.
    Install(stock::Service, [this](const Call& call) {
        if (call.lr == TriggerSiteReturn)
            FPollRules.EndRun();
        else
            FPollRules.Service();
        const bool poll_without_delay = !FDelayedSinceService && call.lr != TriggerSiteReturn;
        FDelayedSinceService = false;
        EndPoll(call, poll_without_delay);
    });
    Install(stock::Delay, [this](const Call& call) {
        FPollRules.Delay(call.Argument(0));
        FClock.Advance(std::uint64_t{call.Argument(0)} * 1'000'000);  // milliseconds
        FDelayedSinceService = true;
        EndPoll(call, true);
    });
    Install(stock::Print, [this](const Call& call) { Print(call); });
    Install(stock::FlashInit, [this](const Call& call) { Return(call, Status(FResults.flashInit)); });
    Install(stock::OspiCommand, [this](const Call& call) { OspiSend(call); });
    Install(stock::OspiReceive, [this](const Call& call) { OspiReceive(call); });
    Install(stock::OspiTransmit, [this](const Call& call) { OspiTransmit(call); });
    Install(stock::FlashStatusRead, [this](const Call& call) {
        if (FResults.statusRead == 0) {
            const std::uint8_t status[1] = {FResults.statusByte};
            FEngine.WriteMemory(call.Argument(1), status);
        }
        Return(call, Status(FResults.statusRead));
    });
    Install(stock::FlashStatusWrite, [this](const Call& call) { Return(call, Status(FResults.statusWrite)); });
}

void StockFirmware::Install(std::uint32_t routine, Action action) {
    const std::uint32_t address = routine & ~1u;
    FEngine.HookCode(address, address, [this, routine, action = std::move(action)](std::uint32_t) {
        FCalls.push_back(Capture(routine));
        action(FCalls.back());
    });
}

StockFirmware::Call StockFirmware::Capture(std::uint32_t routine) {
    Call call{routine, {}, FEngine.Reg(UC_ARM_REG_SP), FEngine.Reg(UC_ARM_REG_LR), FClock.NowNs()};
    for (int i = 0; i < 13; ++i) call.r[i] = FEngine.Reg(UC_ARM_REG_R0 + i);
    return call;
}

std::vector<StockFirmware::Call> StockFirmware::CallsOf(std::uint32_t routine) const {
    std::vector<Call> calls;
    std::copy_if(FCalls.begin(), FCalls.end(), std::back_inserter(calls),
                 [routine](const Call& call) { return call.routine == routine; });
    return calls;
}

void StockFirmware::Return(const Call& call, std::optional<std::uint32_t> result) {
    if (!(call.lr & 1))
        throw Error("stock routine " + Hex32(call.routine) + " called with return address " + Hex32(call.lr) +
                    " that is not a Thumb address");
    FEngine.SetReg(UC_ARM_REG_R0, result.value_or(Scrambled));
    for (int reg : {UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R12}) FEngine.SetReg(reg, Scrambled);
    FEngine.SetReg(UC_ARM_REG_PC, call.lr);
}

void StockFirmware::EndPoll(const Call& call, bool next_button_state) {
    const bool pause = next_button_state && FButtons.NextPoll(FClock.NowNs());
    Return(call, std::nullopt);
    if (pause && FOnPause) FOnPause();
}

std::string StockFirmware::ReadString(std::uint32_t address) {
    std::string text;
    for (std::uint32_t at = address; text.size() < LongestString; ++at) {
        std::uint8_t c[1];
        FEngine.ReadMemory(at, c);
        if (c[0] == 0) break;
        text += static_cast<char>(c[0]);
    }
    return text;
}

void StockFirmware::Print(const Call& call) {
    const std::uint32_t buffer = call.Argument(0);
    const std::uint32_t size = call.Argument(1);
    std::uint32_t next_argument = call.Argument(3);  // the va_list: address of the next argument word
    const std::string text = FormatStock(
        ReadString(call.Argument(2)),
        [&] {
            const std::uint32_t value = FEngine.Read32(next_argument);
            next_argument += 4;
            return value;
        },
        [this](std::uint32_t address) { return ReadString(address); });
    if (size > 0) {
        // At most `size` bytes, the terminating NUL included.
        std::vector<std::uint8_t> bytes(text.begin(), text.begin() + std::min<std::size_t>(text.size(), size - 1));
        bytes.push_back(0);
        FEngine.WriteMemory(buffer, bytes);
    }
    Return(call, static_cast<std::uint32_t>(text.size()));
}

void StockFirmware::OspiSend(const Call& call) {
    std::array<std::uint8_t, OspiCommand::RecordSize> record;
    FEngine.ReadMemory(call.Argument(1), record);
    Return(call, Status(FFlash.Send(OspiCommand::FromRecord(record), call.Argument(0), call.Argument(2))));
}

void StockFirmware::OspiReceive(const Call& call) {
    if (FFlash.PendingDataLength() > LongestData)
        throw Error("OCTOSPI receive of " + std::to_string(FFlash.PendingDataLength()) + " bytes");
    std::vector<std::uint8_t> data;
    const int result = FFlash.Receive(data, call.Argument(0), call.Argument(2));
    if (result == SpiNorFlash::Ok) FEngine.WriteMemory(call.Argument(1), data);
    Return(call, Status(result));
}

void StockFirmware::OspiTransmit(const Call& call) {
    const std::uint32_t length = FFlash.PendingDataLength();
    if (length > LongestData) throw Error("OCTOSPI transmit of " + std::to_string(length) + " bytes");
    std::vector<std::uint8_t> data(length);
    FEngine.ReadMemory(call.Argument(1), data);
    Return(call, Status(FFlash.Transmit(data, call.Argument(0), call.Argument(2))));
}

}  // namespace quillmark::sim
