#include "JtagChain.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t CpuIrLength = 4, BsIrLength = 5;
constexpr std::uint32_t BsIdCodeInstruction = 0x01;
constexpr std::uint32_t IrCapture = 0x01;  // both TAPs capture ...0001 into their IR
constexpr std::uint32_t AckOk = 0x2;
constexpr unsigned AccessLength = 35;  // RnW, A[3:2], 32 data bits
}  // namespace

JtagChain::State JtagChain::Next(State state, bool tms) {
    switch (state) {
        case State::TestLogicReset:
            return tms ? State::TestLogicReset : State::RunTestIdle;
        case State::RunTestIdle:
            return tms ? State::SelectDr : State::RunTestIdle;
        case State::SelectDr:
            return tms ? State::SelectIr : State::CaptureDr;
        case State::CaptureDr:
            return tms ? State::Exit1Dr : State::ShiftDr;
        case State::ShiftDr:
            return tms ? State::Exit1Dr : State::ShiftDr;
        case State::Exit1Dr:
            return tms ? State::UpdateDr : State::PauseDr;
        case State::PauseDr:
            return tms ? State::Exit2Dr : State::PauseDr;
        case State::Exit2Dr:
            return tms ? State::UpdateDr : State::ShiftDr;
        case State::UpdateDr:
            return tms ? State::SelectDr : State::RunTestIdle;
        case State::SelectIr:
            return tms ? State::TestLogicReset : State::CaptureIr;
        case State::CaptureIr:
            return tms ? State::Exit1Ir : State::ShiftIr;
        case State::ShiftIr:
            return tms ? State::Exit1Ir : State::ShiftIr;
        case State::Exit1Ir:
            return tms ? State::UpdateIr : State::PauseIr;
        case State::PauseIr:
            return tms ? State::Exit2Ir : State::PauseIr;
        case State::Exit2Ir:
            return tms ? State::UpdateIr : State::ShiftIr;
        case State::UpdateIr:
            return tms ? State::SelectDr : State::RunTestIdle;
    }
    return State::TestLogicReset;
}

void JtagChain::Drive(bool tck, bool tms, bool tdi) {
    if (tck && !FTck) Clock(tms, tdi);
    FTck = tck;
}

bool JtagChain::Tdo() const {
    const bool shifting = FState == State::ShiftDr || FState == State::ShiftIr;
    return shifting && (FCpuShift.bits & 1);
}

void JtagChain::ResetTaps() {
    FState = State::TestLogicReset;
    FCpuIr = IDCODE;
    FBsIr = BsIdCodeInstruction;
}

void JtagChain::Clock(bool tms, bool tdi) {
    ++FCycles;
    if (FState == State::ShiftDr || FState == State::ShiftIr) Shift(FCpuShift, FBsShift, tdi);
    FState = Next(FState, tms);
    switch (FState) {
        case State::TestLogicReset:
            ResetTaps();
            break;
        case State::CaptureIr:
            FCpuShift = {IrCapture, CpuIrLength};
            FBsShift = {IrCapture, BsIrLength};
            break;
        case State::UpdateIr:
            FCpuIr = static_cast<std::uint32_t>(FCpuShift.bits);
            FBsIr = static_cast<std::uint32_t>(FBsShift.bits);
            break;
        case State::CaptureDr:
            CaptureDr();
            break;
        case State::UpdateDr:
            UpdateDr();
            break;
        default:
            break;
    }
}

void JtagChain::Shift(ShiftRegister& nearTdo, ShiftRegister& nearTdi, bool tdi) {
    const std::uint64_t passed = nearTdi.bits & 1;
    nearTdo.bits = nearTdo.bits >> 1 | passed << (nearTdo.length - 1);
    nearTdi.bits = nearTdi.bits >> 1 | std::uint64_t{tdi} << (nearTdi.length - 1);
}

void JtagChain::CaptureDr() {
    switch (FCpuIr) {
        case IDCODE:
            FCpuShift = {DebugPort::IdCode, 32};
            break;
        case DPACC:
        case APACC:
        case ABORT:
            FCpuShift = {std::uint64_t{FPort.ReadResult()} << 3 | AckOk, AccessLength};
            break;
        default:
            FCpuShift = {0, 1};
            break;  // BYPASS and instructions the port lacks
    }
    FBsShift = FBsIr == BsIdCodeInstruction ? ShiftRegister{BoundaryScanIdCode, 32} : ShiftRegister{0, 1};
}

void JtagChain::UpdateDr() {
    if (FCpuIr != DPACC && FCpuIr != APACC) return;  // ABORT: every access has completed already
    const std::uint64_t bits = FCpuShift.bits;
    const bool read = bits & 1;
    const auto address = static_cast<std::uint32_t>(bits >> 1 & 3) << 2;
    const auto data = static_cast<std::uint32_t>(bits >> 3);
    FPort.Access(FCpuIr == APACC, address, read, data);
}

}  // namespace quillmark::sim
