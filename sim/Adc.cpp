#include "Adc.h"

namespace quillmark::sim {

void Adc::FinishDueConversion() {
    if ((cr_ & CR_ADSTART) && clock_.NowNs() >= done_at_ns_) {
        cr_ &= ~CR_ADSTART;
        dr_ = reading_;
        isr_ |= ISR_EOC;
        ++conversions_;
    }
}

std::uint32_t Adc::Read(std::uint32_t offset) {
    FinishDueConversion();
    switch (offset + Base) {
        case ADC2_ISR:
            return isr_;
        case ADC2_CR:
            return cr_;
        case ADC2_DR:
            isr_ &= ~ISR_EOC;
            return dr_;
        default:
            ThrowUnmodelledRegister("ADC", Base + offset, false);
    }
}

void Adc::Write(std::uint32_t offset, std::uint32_t value) {
    FinishDueConversion();
    switch (offset + Base) {
        case ADC2_ISR:
            isr_ &= ~value;
            return;  // write 1 to clear
        case ADC2_CR: {
            // Bits 0-5 are commands: writing 1 acts, writing 0 changes nothing.
            cr_ = (cr_ & CommandBits) | (value & ~CommandBits);
            if (value & CR_ADEN) cr_ |= CR_ADEN;
            if (value & CR_ADDIS) cr_ &= ~(CR_ADEN | CR_ADSTART);
            if ((value & CR_ADSTP)) cr_ &= ~CR_ADSTART;
            if ((value & CR_ADSTART) && (cr_ & CR_ADEN) && !(cr_ & CR_ADSTART)) {
                cr_ |= CR_ADSTART;
                done_at_ns_ = clock_.NowNs() + ConversionNs;
            }
            return;
        }
        default:
            ThrowUnmodelledRegister("ADC", Base + offset, true);
    }
}

void Adc::Reset() {
    cr_ = isr_ = dr_ = 0;
    done_at_ns_ = 0;
}

}  // namespace quillmark::sim
