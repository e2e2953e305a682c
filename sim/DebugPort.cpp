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
    if (reg == DRW) return Transfer(FTar, false, value, true);
    if (reg >= BD0 && reg < BD0 + 16) return Transfer((FTar & ~0xFu) + (reg - BD0), false, value, false);
    switch (reg) {
        case CSW:
            value = FCsw | CswDeviceEnabled;
            return true;
        case TAR:
            value = FTar;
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
    if (reg == DRW) return Transfer(FTar, true, value, true);
    if (reg >= BD0 && reg < BD0 + 16) return Transfer((FTar & ~0xFu) + (reg - BD0), true, value, false);
    if (reg == CSW) FCsw = value & CswWritable;
    if (reg == TAR) FTar = value;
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
            ok = FBus.Write(at, size, data >> lane & mask);
        } else if (const auto value = FBus.Read(at, size)) {
            result |= (*value & mask) << lane;
        } else {
            ok = false;
        }
    }
    if (!write) data = result;
    if (increment && (FCsw >> 4 & 3) != 0) FTar += Packed() ? 4 : size;
    return ok;
}

std::uint32_t DebugPort::ControlStatus() const { return FCtrl | (FCtrl & Requests) << 1 | FSticky; }

std::uint32_t DebugPort::ReadDp(std::uint32_t address) const {
    switch (address) {
        case CTRL_STAT:
            return ControlStatus();
        case SELECT:
            return FSelect;
        default:
            return 0;  // RDBUFF reads as zero: each read's data arrives with the next scan
    }
}

void DebugPort::WriteDp(std::uint32_t address, std::uint32_t value) {
    switch (address) {
        case CTRL_STAT:
            FCtrl = value & ControlBits;
            FSticky &= ~(value & StickyBits);
            return;
        case SELECT:
            FSelect = value;
            return;
        default:
            return;
    }
}

MemoryAccessPort* DebugPort::SelectedAp() {
    switch (FSelect >> 24) {
        case 0:
            return &FCoreAp;
        case 2:
            return &FApbAp;
        default:
            return nullptr;  // no such access port: reads as zero, writes ignored
    }
}

std::uint32_t DebugPort::Access(bool accessPort, std::uint32_t address, bool read, std::uint32_t data) {
    const std::uint32_t previous = FReadResult;
    if (!accessPort) {
        if (read)
            FReadResult = ReadDp(address);
        else
            WriteDp(address, data);
        return previous;
    }
    if (FSticky & STICKYERR) {
        if (read) FReadResult = 0;
        return previous;
    }
    const std::uint32_t reg = (FSelect & 0xF0) | address;
    MemoryAccessPort* ap = SelectedAp();
    bool ok = true;
    if (read) {
        std::uint32_t value = 0;
        if (ap) ok = ap->Read(reg, value);
        FReadResult = value;
    } else if (ap) {
        ok = ap->Write(reg, data);
    }
    if (!ok) FSticky |= STICKYERR;
    return previous;
}

}  // namespace quillmark::sim
