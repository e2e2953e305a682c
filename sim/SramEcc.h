#pragma once
// The error-correcting code of the RAMs. Every RAM block has its own ECC controller: ITCM
// (64-bit ECC words), D0TCM and D1TCM (the even and the odd 32-bit words of DTCM), AXI
// SRAM1, SRAM2 and SRAM3 (64 bits), AHB SRAM1 and SRAM2 and SRD SRAM (32 bits).
//
// A store narrower than its block's ECC word waits in that block's one-word buffer. Only
// two things move the waiting word into the RAM: a partial store to another word of the
// same block, or an aligned full-width read of the waiting word followed by a full-width
// store to it. A full-width store elsewhere leaves it waiting, and so do partial stores
// that happen to fill it. A system reset drops the buffers: the RAM keeps what each
// waiting word held before.
//
// The emulator reports a 64-bit access as two 32-bit ones; the two halves of one aligned
// doubleword from the same instruction (LDRD, STRD, a pair of LDM/STM) count as one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "MemoryMap.h"

namespace quillmark::sim {

class SramEcc {
public:
    struct Block {
        const char* name;
        MemoryWindow window;
        std::uint32_t word;     // bytes per ECC word
        std::int8_t lane = -1;  // DTCM: the block holds the 32-bit words whose address bit 2 is `lane`
        bool Holds(std::uint32_t address) const;
    };
    static constexpr std::size_t BlockCount = 9;
    static const std::array<Block, BlockCount>& Blocks();

    explicit SramEcc(Engine& engine) : FEngine(engine) {}

    // Accesses of the core that reach a RAM, before they land.
    void Store(std::uint32_t address, unsigned size);
    void Load(std::uint32_t address, unsigned size);

    // A write waiting in its block's buffer.
    struct Pending {
        const Block* block;
        std::uint32_t word;                    // address of the ECC word
        std::uint8_t written = 0;              // bit i: byte i of the word stored while waiting
        std::array<std::uint8_t, 8> before{};  // what the RAM holds of the word
        bool readWhole = false;                // read whole and aligned since its last partial store
        std::string Describe() const;
        unsigned WrittenBytes() const;
    };
    std::vector<Pending> PendingWrites();
    // Empties every buffer, returning what they held; the RAM keeps `before` of each.
    std::vector<Pending> Drop();

private:
    // The first half of a doubleword access, kept until it is known whether the same
    // instruction accesses the second half too.
    struct Half {
        bool store;
        std::uint32_t address;
        std::uint64_t instruction;
        std::array<std::uint8_t, 8> before;
    };

    void Access(bool store, std::uint32_t address, unsigned size);
    void Settle();
    void AccessWord(bool store, std::size_t block, std::uint32_t word, std::uint8_t bytes,
                    const std::array<std::uint8_t, 8>* before = nullptr);

    Engine& FEngine;
    std::optional<Half> FHalf;
    std::array<std::optional<Pending>, BlockCount> FBuffers;  // one per block, in Blocks() order
};

}  // namespace quillmark::sim
