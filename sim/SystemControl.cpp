#include "SystemControl.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t Offset(std::uint32_t address) { return address - SystemControl::Base; }
constexpr std::uint32_t CpuidCortexM7r1p2 = 0x411FC272;
constexpr std::uint32_t AircrWriteKey = 0x05FA;
constexpr std::uint32_t AircrReadKey = 0xFA05;
constexpr std::uint32_t AircrSysResetReq = 1u << 2;
constexpr std::uint32_t AircrPriorityGroup = 0x700;

// The range is half open and in bytes: 8 words from 0x100 cover 0x100 to 0x11F.
bool InWords(std::uint32_t offset, std::uint32_t first, unsigned words) {
    return offset >= first && offset < first + 4 * words;
}
}  // namespace

std::uint32_t SystemControl::Read(std::uint32_t offset) {
    if (InWords(offset, Offset(NVIC_ISER0), 8)) return FEnabled[(offset - Offset(NVIC_ISER0)) / 4];
    if (InWords(offset, Offset(NVIC_ICER0), 8)) return FEnabled[(offset - Offset(NVIC_ICER0)) / 4];
    switch (offset + Base) {
        case SCB_CPUID:
            return CpuidCortexM7r1p2;
        case SCB_VTOR:
            return FVtor;
        case SCB_AIRCR:
            return AircrReadKey << 16 | FPriorityGroup;
        case SCB_CCR:
            return FCcr;
        case SCB_CSSELR:
            return FCsselr;
        case SCB_CCSIDR:
            return (FCsselr & 1) ? InstructionCacheCcsidr : DataCacheCcsidr;
        default:
            ThrowUnmodelledRegister("system control", Base + offset, false);
    }
}

void SystemControl::Write(std::uint32_t offset, std::uint32_t value) {
    if (InWords(offset, Offset(NVIC_ISER0), 8)) {
        FEnabled[(offset - Offset(NVIC_ISER0)) / 4] |= value;
        return;
    }
    if (InWords(offset, Offset(NVIC_ICER0), 8)) {
        FEnabled[(offset - Offset(NVIC_ICER0)) / 4] &= ~value;
        return;
    }
    switch (offset + Base) {
        case SCB_VTOR:
            FVtor = value & 0xFFFFFF80;
            return;
        case SCB_AIRCR:
            if (value >> 16 != AircrWriteKey) return;  // writes without the key are ignored
            FPriorityGroup = value & AircrPriorityGroup;
            if ((value & AircrSysResetReq) && FResetRequest) FResetRequest();
            return;
        case SCB_CCR:
            FCcr = value;
            return;
        case SCB_CSSELR:
            FCsselr = value & 0xF;
            return;
        case SCB_ICIALLU:
            FCacheOperations.push_back({offset + Base, value});
            return;
        case SCB_DCIMVAC:
        case SCB_DCISW:
        case SCB_DCCMVAU:
        case SCB_DCCMVAC:
        case SCB_DCCSW:
        case SCB_DCCIMVAC:
        case SCB_DCCISW:
            FCacheOperations.push_back({offset + Base, value});
            if (FDataCacheMaintenance) FDataCacheMaintenance(offset + Base, value);
            return;
        default:
            ThrowUnmodelledRegister("system control", Base + offset, true);
    }
}

void SystemControl::Reset() {
    FEnabled.fill(0);
    FVtor = 0;
    FPriorityGroup = 0;
    FCcr = CcrAtReset;
    FCsselr = 0;
}

}  // namespace quillmark::sim
