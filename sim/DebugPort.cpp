#include "DebugPort.h"

namespace quillmark::sim {

namespace {
// CTRL/STAT bits the debugger sets and reads back; each power-up and reset request is
// acknowledged at once in the bit above it.
constexpr std::uint32_t ControlBits = 0x0000'0F0D | 1u << 26 | 1u << 28 | 1u << 30;
constexpr std::uint32_t Requests = 1u << 26 | 1u << 28 | 1u << 30;
constexpr std::uint32_t StickyBits = DebugPort::STICKYORUN | DebugPort::STICKYCMP | DebugPort::STICKYERR;
constexpr std::uint32_t CswWritable = 0xFF00'0037;  // Size, AddrInc and the bus attributes
constexpr std::uint32_t CswDeviceEnabled = 1u << 6;
constexpr std::uint32_t MemApIdentification = 0x84770001;  // AHB-AP of an ADIv5 Cortex-M7
}  // namespace

bool MemoryAccessPort::Read(std::uint32_t reg, std::uint32_t& value) {
    if (reg == DRW) return Transfer(tar_, false, value, true);
    if (reg >= BD0 && reg < BD0 + 16) return Transfer((tar_ & ~0xFu) + (reg - BD0), false, value, false);
    switch (reg) {
        case CSW:
            value = csw_ | CswDeviceEnabled;
            return true;
        case TAR:
            value = tar_;
            return true;
        case IDR:
            value = MemApIdentification;
            return true;
        default:
            value = 0;
            return true;  // CFG (little-endian, 32-bit) and the rest
    }
}

bool MemoryAccessPort::Write(std::uint32_t reg, std::uint32_t value) {
    if (reg == DRW) return Transfer(tar_, true, value, true);
    if (reg >= BD0 && reg < BD0 + 16) return Transfer((tar_ & ~0xFu) + (reg - BD0), true, value, false);
    if (reg == CSW) csw_ = value & CswWritable;
    if (reg == TAR) tar_ = value;
    return true;
}

bool MemoryAccessPort::Transfer(std::uint32_t address, bool write, std::uint32_t& data, bool increment) {
    // A packed transfer moves a whole word as several accesses of the size; each access
    // uses the byte lanes of its address.
    const unsigned size = Size() > 4 ? 4 : Size();
    const unsigned accesses = Packed() && size < 4 ? 4 / size : 1;
    const std::uint32_t mask = size == 4 ? 0xFFFFFFFF : (1u << 8 * size) - 1;
    std::uint32_t result = 0;
    bool ok = true;
    for (unsigned i = 0; i < accesses && ok; ++i) {
        const std::uint32_t at = address + i * size;
        const unsigned lane = 8 * (at & 3);
        if (write) {
            ok = bus_.Write(at, size, data >> lane & mask);
        } else if (const auto value = bus_.Read(at, size)) {
            result |= (*value & mask) << lane;
        } else {
            ok = false;
        }
    }
    if (!write) data = result;
    if (increment && (csw_ >> 4 & 3) != 0) tar_ += Packed() ? 4 : size;
    return ok;
}

std::uint32_t DebugPort::ControlStatus() const { return ctrl_ | (ctrl_ & Requests) << 1 | sticky_; }

std::uint32_t DebugPort::ReadDp(std::uint32_t address) const {
    switch (address) {
        case CTRL_STAT:
            return ControlStatus();
        case SELECT:
            return select_;
        default:
            return 0;  // RDBUFF reads as zero: each read's data arrives with the next scan
    }
}

void DebugPort::WriteDp(std::uint32_t address, std::uint32_t value) {
    switch (address) {
        case CTRL_STAT:
            ctrl_ = value & ControlBits;
            sticky_ &= ~(value & StickyBits);
            return;
        case SELECT:
            select_ = value;
            return;
        default:
            return;
    }
}

MemoryAccessPort* DebugPort::SelectedAp() {
    switch (select_ >> 24) {
        case 0:
            return &core_ap_;
        case 2:
            return &apb_ap_;
        default:
            return nullptr;  // no such access port: reads as zero, writes ignored
    }
}

std::uint32_t DebugPort::Access(bool accessPort, std::uint32_t address, bool read, std::uint32_t data) {
    const std::uint32_t previous = read_result_;
    if (!accessPort) {
        if (read)
            read_result_ = ReadDp(address);
        else
            WriteDp(address, data);
        return previous;
    }
    if (sticky_ & STICKYERR) {
        if (read) read_result_ = 0;
        return previous;
    }
    const std::uint32_t reg = (select_ & 0xF0) | address;
    MemoryAccessPort* ap = SelectedAp();
    bool ok = true;
    if (read) {
        std::uint32_t value = 0;
        if (ap) ok = ap->Read(reg, value);
        read_result_ = value;
    } else if (ap) {
        ok = ap->Write(reg, data);
    }
    if (!ok) sticky_ |= STICKYERR;
    return previous;
}

}  // namespace quillmark::sim
