#pragma once
// The chip's ADIv5 JTAG debug port as a debugger reaches it through DPACC and APACC scans:
// the DP registers (CTRL/STAT with the power-up handshake and sticky errors, SELECT,
// RDBUFF) and the memory access ports, AP 0 to the core's bus and AP 2 to the debug APB.
// Every access completes at once (the port never answers WAIT); a read's data comes back
// in the capture of the next scan. A bus fault sets STICKYERR, and AP transfers are
// dropped until the debugger clears it.
#include <cstdint>
#include <optional>

namespace quillmark::sim {

// What a memory access port reaches. Sizes are 1, 2 or 4 bytes, values right-aligned;
// a read that faults gives nullopt, a write that faults false.
class DebugBus {
public:
    virtual ~DebugBus() = default;
    virtual std::optional<std::uint32_t> Read(std::uint32_t address, unsigned size) = 0;
    virtual bool Write(std::uint32_t address, unsigned size, std::uint32_t value) = 0;
};

class MemoryAccessPort {
public:
    explicit MemoryAccessPort(DebugBus& bus) : FBus(bus) {}
    // Register `reg` (0x00 to 0xFC); false when the bus faulted.
    bool Read(std::uint32_t reg, std::uint32_t& value);
    bool Write(std::uint32_t reg, std::uint32_t value);

    static constexpr std::uint32_t CSW = 0x00, TAR = 0x04, DRW = 0x0C, BD0 = 0x10, CFG = 0xF4, BASE = 0xF8, IDR = 0xFC;

private:
    unsigned Size() const { return 1u << (FCsw & 7); }
    bool Packed() const { return (FCsw >> 4 & 3) == 2; }
    bool Transfer(std::uint32_t address, bool write, std::uint32_t& data, bool increment);

    DebugBus& FBus;
    std::uint32_t FCsw = 0x03000042;  // word size, DeviceEn, no increment
    std::uint32_t FTar = 0;
};

class DebugPort {
public:
    static constexpr std::uint32_t IdCode = 0x6BA00477;
    // DP register addresses A[3:2].
    static constexpr std::uint32_t CTRL_STAT = 0x4, SELECT = 0x8, RDBUFF = 0xC;
    static constexpr std::uint32_t STICKYORUN = 1u << 1, STICKYCMP = 1u << 4, STICKYERR = 1u << 5;

    DebugPort(DebugBus& coreBus, DebugBus& debugApb) : FCoreAp(coreBus), FApbAp(debugApb) {}

    // One DPACC or APACC transfer; returns the data of the previous read.
    std::uint32_t Access(bool accessPort, std::uint32_t address, bool read, std::uint32_t data);
    // The data the next capture returns.
    std::uint32_t ReadResult() const { return FReadResult; }
    std::uint32_t ControlStatus() const;

private:
    std::uint32_t ReadDp(std::uint32_t address) const;
    void WriteDp(std::uint32_t address, std::uint32_t value);
    MemoryAccessPort* SelectedAp();

    MemoryAccessPort FCoreAp;
    MemoryAccessPort FApbAp;
    std::uint32_t FCtrl = 0;
    std::uint32_t FSticky = 0;
    std::uint32_t FSelect = 0;
    std::uint32_t FReadResult = 0;
};

}  // namespace quillmark::sim
