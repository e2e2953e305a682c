#pragma once
// Model time: every executed instruction takes one core cycle, and the stock delay
// routine and status polls move time on further.
#include <cstdint>

namespace quillmark::sim {

class ModelClock {
public:
    static constexpr std::uint32_t CoreClockHz = 280'000'000;
    static constexpr std::uint64_t PicosecondsPerCycle = 1'000'000'000'000ull / CoreClockHz;

    // Counts instructions from the given counter, which must outlive the clock.
    explicit ModelClock(const std::uint64_t& instructions) : FInstructions(instructions) {}

    std::uint64_t NowNs() const { return (FInstructions * PicosecondsPerCycle) / 1000 + FSkippedNs; }
    void Advance(std::uint64_t ns) { FSkippedNs += ns; }
    // Moves time forward to `ns` unless it has passed already.
    void AdvanceTo(std::uint64_t ns) {
        const std::uint64_t now = NowNs();
        if (ns > now) FSkippedNs += ns - now;
    }

private:
    const std::uint64_t& FInstructions;
    std::uint64_t FSkippedNs = 0;
};

}  // namespace quillmark::sim
