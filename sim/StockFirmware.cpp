/*
 * Replaces stock firmware routines by hooking their entry addresses in the engine. On entry the
 * hook records the registers and time in calls_, then runs the routine's action, which works on
 * device memory, clock, buttons or flash and, except at the reset handler, leaves through Return.
 * The service and delay actions share one flag to find where an input poll ends and move the
 * button script on there. The hooks hold this object's address, so it must stay in place while the
 * engine can run them.
 */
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
    : engine_(engine), clock_(clock), buttons_(buttons), flash_(flash) {
    // Continued into at reset: the stock firmware would start here, which the model ends.
    Install(stock::ResetHandler, [this](const Call&) {
        // There is no Return here: the program counter is left alone and the engine is told to
        // stop.
        if (on_stock_start_) on_stock_start_();
        engine_.Stop();
    });
    Install(stock::DataInit, [this](const Call& call) { Return(call, std::nullopt); });
    Install(stock::PassThrough, [this](const Call& call) { Return(call, results_.pass_through); });
    // Every input poll of the payload calls the service routine once, and the delay
    // routine once unless it scrolls fast; the button script moves on at the poll's end.
    Install(stock::Service, [this](const Call& call) {
        if (call.lr == TriggerSiteReturn)
            poll_rules_.EndRun();
        else
            poll_rules_.Service();
        // With calls service, delay, service, delay the script moves at each delay; with service,
        // service it moves at the second service, as no delay came between. The flag starts false,
        // so a first service call from outside the trigger site moves it as well.
        const bool poll_without_delay = !delayed_since_service_ && call.lr != TriggerSiteReturn;
        delayed_since_service_ = false;
        EndPoll(call, poll_without_delay);
    });
    Install(stock::Delay, [this](const Call& call) {
        poll_rules_.Delay(call.Argument(0));
        // Widened before multiplying, as 32 bits would overflow from 4295 ms. The clock moves
        // before EndPoll so that the button script sees the time after the delay.
        clock_.Advance(std::uint64_t{call.Argument(0)} * 1'000'000);  // milliseconds
        delayed_since_service_ = true;
        EndPoll(call, true);
    });
    Install(stock::Print, [this](const Call& call) { Print(call); });
    Install(stock::FlashInit, [this](const Call& call) { Return(call, Status(results_.flash_init)); });
    Install(stock::OspiCommand, [this](const Call& call) { OspiSend(call); });
    Install(stock::OspiReceive, [this](const Call& call) { OspiReceive(call); });
    Install(stock::OspiTransmit, [this](const Call& call) { OspiTransmit(call); });
    Install(stock::FlashStatusRead, [this](const Call& call) {
        // On a scripted failure the caller's buffer stays untouched.
        if (results_.status_read == 0) {
            const std::uint8_t status[1] = {results_.status_byte};
            engine_.WriteMemory(call.Argument(1), status);
        }
        Return(call, Status(results_.status_read));
    });
    Install(stock::FlashStatusWrite, [this](const Call& call) { Return(call, Status(results_.status_write)); });
}

void StockFirmware::Install(std::uint32_t routine, Action action) {
    const std::uint32_t address = routine & ~1u;
    engine_.HookCode(address, address, [this, routine, action = std::move(action)](std::uint32_t) {
        // The action gets a reference into calls_, so it must not use it after anything adds to or
        // clears that vector.
        calls_.push_back(Capture(routine));
        action(calls_.back());
    });
}

StockFirmware::Call StockFirmware::Capture(std::uint32_t routine) {
    Call call{routine, {}, engine_.Reg(UC_ARM_REG_SP), engine_.Reg(UC_ARM_REG_LR), clock_.NowNs()};
    // Relies on Unicorn numbering R0 to R12 consecutively.
    for (int i = 0; i < 13; ++i) call.r[i] = engine_.Reg(UC_ARM_REG_R0 + i);
    return call;
}

std::vector<StockFirmware::Call> StockFirmware::CallsOf(std::uint32_t routine) const {
    std::vector<Call> calls;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(calls),
                 [routine](const Call& call) { return call.routine == routine; });
    return calls;
}

void StockFirmware::Return(const Call& call, std::optional<std::uint32_t> result) {
    if (!(call.lr & 1))
        throw Error("stock routine " + Hex32(call.routine) + " called with return address " + Hex32(call.lr) +
                    " that is not a Thumb address");
    engine_.SetReg(UC_ARM_REG_R0, result.value_or(Scrambled));
    for (int reg : {UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R12}) engine_.SetReg(reg, Scrambled);
    engine_.SetReg(UC_ARM_REG_PC, call.lr);
}

void StockFirmware::EndPoll(const Call& call, bool next_button_state) {
    // NextPoll moves the script, so it is called only when this call ends a poll. Return comes
    // before the pause handler, so the registers already stand at the caller when the handler
    // runs.
    const bool pause = next_button_state && buttons_.NextPoll(clock_.NowNs());
    Return(call, std::nullopt);
    if (pause && on_pause_) on_pause_();
}

std::string StockFirmware::ReadString(std::uint32_t address) {
    std::string text;
    for (std::uint32_t at = address; text.size() < LongestString; ++at) {
        std::uint8_t c[1];
        // Read one byte at a time, so nothing past the terminator is touched.
        engine_.ReadMemory(at, c);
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
            const std::uint32_t value = engine_.Read32(next_argument);
            next_argument += 4;
            return value;
        },
        [this](std::uint32_t address) { return ReadString(address); });
    // The full length is returned even when the text is cut: 10 characters with size 8 store 7 and
    // a NUL but return 10. Size 0 writes nothing, which also keeps size - 1 from wrapping.
    if (size > 0) {
        // At most `size` bytes, the terminating NUL included.
        std::vector<std::uint8_t> bytes(text.begin(), text.begin() + std::min<std::size_t>(text.size(), size - 1));
        bytes.push_back(0);
        engine_.WriteMemory(buffer, bytes);
    }
    Return(call, static_cast<std::uint32_t>(text.size()));
}

void StockFirmware::OspiSend(const Call& call) {
    std::array<std::uint8_t, OspiCommand::RecordSize> record;
    engine_.ReadMemory(call.Argument(1), record);
    Return(call, Status(flash_.Send(OspiCommand::FromRecord(record), call.Argument(0), call.Argument(2))));
}

void StockFirmware::OspiReceive(const Call& call) {
    // Checked before Receive, which builds a vector of that length.
    if (flash_.PendingDataLength() > LongestData)
        throw Error("OCTOSPI receive of " + std::to_string(flash_.PendingDataLength()) + " bytes");
    std::vector<std::uint8_t> data;
    const int result = flash_.Receive(data, call.Argument(0), call.Argument(2));
    if (result == SpiNorFlash::Ok) engine_.WriteMemory(call.Argument(1), data);
    Return(call, Status(result));
}

void StockFirmware::OspiTransmit(const Call& call) {
    // Taken before Transmit, which clears the pending phase. With none pending the length is 0 and
    // Transmit reports failure.
    const std::uint32_t length = flash_.PendingDataLength();
    if (length > LongestData) throw Error("OCTOSPI transmit of " + std::to_string(length) + " bytes");
    std::vector<std::uint8_t> data(length);
    engine_.ReadMemory(call.Argument(1), data);
    Return(call, Status(flash_.Transmit(data, call.Argument(0), call.Argument(2))));
}

}  // namespace quillmark::sim
