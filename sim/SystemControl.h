#pragma once
// The Cortex-M7 system control space page at 0xE000E000: NVIC enable words and the
// SCB registers the payload uses. Cache maintenance writes are recorded and handed to
// the data cache's owner.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "MmioDevice.h"

namespace quillmark::sim {

class SystemControl : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0xE000E000;
    static constexpr std::uint32_t Size = 0x1000;

    // Register addresses.
    static constexpr std::uint32_t NVIC_ISER0 = 0xE000E100;
    static constexpr std::uint32_t NVIC_ICER0 = 0xE000E180;
    static constexpr std::uint32_t SCB_CPUID = 0xE000ED00;
    static constexpr std::uint32_t SCB_VTOR = 0xE000ED08;
    static constexpr std::uint32_t SCB_AIRCR = 0xE000ED0C;
    static constexpr std::uint32_t SCB_CCR = 0xE000ED14;
    static constexpr std::uint32_t SCB_CCSIDR = 0xE000ED80;
    static constexpr std::uint32_t SCB_CSSELR = 0xE000ED84;
    static constexpr std::uint32_t SCB_ICIALLU = 0xE000EF50;
    static constexpr std::uint32_t SCB_DCIMVAC = 0xE000EF5C;
    static constexpr std::uint32_t SCB_DCISW = 0xE000EF60;
    static constexpr std::uint32_t SCB_DCCMVAU = 0xE000EF64;
    static constexpr std::uint32_t SCB_DCCMVAC = 0xE000EF68;
    static constexpr std::uint32_t SCB_DCCSW = 0xE000EF6C;
    static constexpr std::uint32_t SCB_DCCIMVAC = 0xE000EF70;
    static constexpr std::uint32_t SCB_DCCISW = 0xE000EF74;

    static constexpr std::uint32_t CCR_DC = 1u << 16;
    static constexpr std::uint32_t CCR_IC = 1u << 17;
    static constexpr std::uint32_t CcrAtReset = 0x00040200;  // BP and STKALIGN
    // Level-1 caches of 16 KB: data 4 ways x 128 sets, instruction 2 ways x 256 sets,
    // 32-byte lines.
    static constexpr std::uint32_t DataCacheCcsidr = 0xF00FE019;
    static constexpr std::uint32_t InstructionCacheCcsidr = 0xF01FE009;

    struct CacheOperation {
        std::uint32_t reg;  // address of the maintenance register written
        std::uint32_t value;
        bool operator==(const CacheOperation&) const = default;
    };

    // Called when software requests a system reset through AIRCR.
    void OnResetRequest(std::function<void()> handler) { FResetRequest = std::move(handler); }
    // Called with the register and value of each data cache maintenance write.
    void OnDataCacheMaintenance(std::function<void(std::uint32_t reg, std::uint32_t value)> handler) {
        FDataCacheMaintenance = std::move(handler);
    }
    bool DataCacheOn() const { return FCcr & CCR_DC; }

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override;

    std::uint32_t Vtor() const { return FVtor; }
    std::uint32_t PriorityGroup() const { return FPriorityGroup; }
    void SetPriorityGroup(std::uint32_t bits) { FPriorityGroup = bits & 0x700; }
    std::uint32_t Ccr() const { return FCcr; }
    void SetCcr(std::uint32_t value) { FCcr = value; }
    std::uint32_t InterruptEnables(unsigned word) const { return FEnabled.at(word); }
    void SetInterruptEnables(unsigned word, std::uint32_t value) { FEnabled.at(word) = value; }

    const std::vector<CacheOperation>& CacheOperations() const { return FCacheOperations; }
    void ClearCacheOperations() { FCacheOperations.clear(); }

private:
    std::array<std::uint32_t, 8> FEnabled{};
    std::uint32_t FVtor = 0;
    std::uint32_t FPriorityGroup = 0;
    std::uint32_t FCcr = CcrAtReset;
    std::uint32_t FCsselr = 0;
    std::vector<CacheOperation> FCacheOperations;
    std::function<void()> FResetRequest;
    std::function<void(std::uint32_t, std::uint32_t)> FDataCacheMaintenance;
};

}  // namespace quillmark::sim
