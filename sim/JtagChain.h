#pragma once
// The chip's JTAG scan chain as a debugger clocks it: TDI -> boundary-scan TAP (IR of 5
// bits) -> debug port TAP (IR of 4 bits) -> TDO. Both TAPs follow the TAP controller's
// state machine on rising TCK edges: capture in Capture-xR, shift in Shift-xR, update on
// entering Update-xR, reset on entering Test-Logic-Reset (which selects IDCODE in both).
#include <cstdint>

#include "DebugPort.h"

namespace quillmark::sim {

class JtagChain {
public:
    static constexpr std::uint32_t BoundaryScanIdCode = 0x06480041;
    // Instructions of the debug port TAP.
    static constexpr std::uint32_t ABORT = 0x8, DPACC = 0xA, APACC = 0xB, IDCODE = 0xE, BYPASS = 0xF;

    explicit JtagChain(DebugPort& port) : FPort(port) {}

    // One TCK cycle's level change: acts on a rising edge only.
    void Drive(bool tck, bool tms, bool tdi);
    // TDO as it stands before the next rising edge.
    bool Tdo() const;
    // Test-Logic-Reset from the TRST line.
    void ResetTaps();

    std::uint64_t Cycles() const { return FCycles; }

private:
    enum class State {
        TestLogicReset,
        RunTestIdle,
        SelectDr,
        CaptureDr,
        ShiftDr,
        Exit1Dr,
        PauseDr,
        Exit2Dr,
        UpdateDr,
        SelectIr,
        CaptureIr,
        ShiftIr,
        Exit1Ir,
        PauseIr,
        Exit2Ir,
        UpdateIr,
    };
    struct ShiftRegister {
        std::uint64_t bits = 0;
        unsigned length = 1;
    };
    static State Next(State state, bool tms);
    void Clock(bool tms, bool tdi);
    void Shift(ShiftRegister& nearTdo, ShiftRegister& nearTdi, bool tdi);
    void CaptureDr();
    void UpdateDr();

    DebugPort& FPort;
    State FState = State::TestLogicReset;
    bool FTck = false;
    std::uint32_t FCpuIr = IDCODE;
    std::uint32_t FBsIr = 0x01;  // IDCODE of the boundary-scan TAP
    ShiftRegister FCpuShift;
    ShiftRegister FBsShift;
    std::uint64_t FCycles = 0;
};

}  // namespace quillmark::sim
