#pragma once
// ADC2 (registers at 0x40022100): a conversion started with ADSTART in ADC2_CR runs for
// a fixed model time, then ADSTART clears and ADC2_DR holds the battery reading.
#include <cstdint>

#include "MmioDevice.h"
#include "ModelClock.h"

namespace quillmark::sim {

class Adc : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x40022000;
    static constexpr std::uint32_t Size = 0x1000;
    static constexpr std::uint32_t ADC2_ISR = 0x40022100;
    static constexpr std::uint32_t ADC2_CR = 0x40022108;
    static constexpr std::uint32_t ADC2_DR = 0x40022140;
    static constexpr std::uint32_t CR_ADEN = 1u << 0;
    static constexpr std::uint32_t CR_ADDIS = 1u << 1;
    static constexpr std::uint32_t CR_ADSTART = 1u << 2;
    static constexpr std::uint32_t CR_ADSTP = 1u << 4;
    static constexpr std::uint32_t CommandBits = 0x3F;
    static constexpr std::uint32_t ISR_EOC = 1u << 2;
    static constexpr std::uint64_t ConversionNs = 10'000;

    explicit Adc(const ModelClock& clock) : FClock(clock) {}

    // The value the next conversions produce.
    void SetReading(std::uint16_t value) { FReading = value; }
    std::uint32_t Cr() const { return FCr; }
    void SetCr(std::uint32_t value) { FCr = value; }
    unsigned Conversions() const { return FConversions; }

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override;

private:
    void FinishDueConversion();

    const ModelClock& FClock;
    std::uint16_t FReading = 0;
    std::uint32_t FCr = 0;
    std::uint32_t FIsr = 0;
    std::uint32_t FDr = 0;
    std::uint64_t FDoneAtNs = 0;
    unsigned FConversions = 0;
};

}  // namespace quillmark::sim
