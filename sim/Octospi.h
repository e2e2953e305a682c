#pragma once
// OCTOSPI1's device configuration register DCR1 (0x52005008), whose DEVSIZE field
// (bits 16-20) sets the size of the memory-mapped flash window.
#include <cstdint>

#include "MmioDevice.h"

namespace quillmark::sim {

class Octospi : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x52005000;
    static constexpr std::uint32_t Size = 0x1000;
    static constexpr std::uint32_t OCTOSPI_DCR1 = 0x52005008;

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override { FDcr1 = 0; }

    std::uint32_t Dcr1() const { return FDcr1; }
    void SetDcr1(std::uint32_t value) { FDcr1 = value; }
    unsigned DevSize() const { return (FDcr1 >> 16) & 0x1F; }
    // Bytes of the memory-mapped window: 2^(DEVSIZE + 1).
    std::uint64_t WindowSize() const { return std::uint64_t{2} << DevSize(); }

private:
    std::uint32_t FDcr1 = 0;
};

}  // namespace quillmark::sim
