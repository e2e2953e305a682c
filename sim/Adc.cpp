#include "Adc.h"

namespace quillmark::sim {

void Adc::FinishDueConversion() {
    if ((FCr & CR_ADSTART) && FClock.NowNs() >= FDoneAtNs) {
        FCr &= ~CR_ADSTART;
        FDr = FReading;
        FIsr |= ISR_EOC;
        ++FConversions;
    }
}

std::uint32_t Adc::Read(std::uint32_t offset) {
    FinishDueConversion();
    switch (offset + Base) {
        case ADC2_ISR:
            return FIsr;
        case ADC2_CR:
            return FCr;
        case ADC2_DR:
            FIsr &= ~ISR_EOC;
            return FDr;
        default:
            ThrowUnmodelledRegister("ADC", Base + offset, false);
    }
}

void Adc::Write(std::uint32_t offset, std::uint32_t value) {
    FinishDueConversion();
    switch (offset + Base) {
        case ADC2_ISR:
            FIsr &= ~value;
            return;  // write 1 to clear
        case ADC2_CR: {
            // Bits 0-5 are commands: writing 1 acts, writing 0 changes nothing.
            FCr = (FCr & CommandBits) | (value & ~CommandBits);
            if (value & CR_ADEN) FCr |= CR_ADEN;
            if (value & CR_ADDIS) FCr &= ~(CR_ADEN | CR_ADSTART);
            if ((value & CR_ADSTP)) FCr &= ~CR_ADSTART;
            if ((value & CR_ADSTART) && (FCr & CR_ADEN) && !(FCr & CR_ADSTART)) {
                FCr |= CR_ADSTART;
                FDoneAtNs = FClock.NowNs() + ConversionNs;
            }
            return;
        }
        default:
            ThrowUnmodelledRegister("ADC", Base + offset, true);
    }
}

void Adc::Reset() {
    FCr = FIsr = FDr = 0;
    FDoneAtNs = 0;
}

}  // namespace quillmark::sim
