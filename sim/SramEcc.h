#pragma once
// The error-correcting code of the SRAMs. Each SRAM keeps its code per word: 64 bits in
// AXI SRAM, 32 bits in the others. A store that does not fill a whole aligned code word
// waits in a buffer of one word inside that SRAM; the buffer reaches memory when the
// SRAM takes a partial store to another word, or when every byte of the buffered word has
// been written (an aligned read and full-width rewrite of it, say). A system reset drops
// the buffer: memory keeps what the word held before. The emulator reports a 64-bit
// store as two 32-bit ones, so in AXI SRAM both halves count as partial stores.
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
    struct Sram {
        const char* name;
        MemoryWindow window;
        std::uint32_t word;  // bytes per code word
    };
    static const std::array<Sram, 5>& Srams();

    explicit SramEcc(Engine& engine) : engine_(engine) {}

    // A store of the core that reaches an SRAM, before it lands.
    void Store(std::uint32_t address, unsigned size);

    // A write waiting in its SRAM's buffer.
    struct Pending {
        const Sram* sram;
        std::uint32_t word;                 // address of the code word
        std::uint8_t written = 0;           // bit i: byte i of the word stored while waiting
        std::array<std::uint8_t, 8> before{};  // what memory holds of the word
        std::string Describe() const;
        unsigned WrittenBytes() const;
    };
    std::vector<Pending> PendingWrites() const;
    // Empties every buffer, returning what they held; memory keeps `before` of each.
    std::vector<Pending> Drop();

private:
    void StoreInWord(std::size_t sram, std::uint32_t word, std::uint8_t bytes);

    Engine& engine_;
    std::array<std::optional<Pending>, 5> buffers_;  // one per SRAM, in Srams() order
};

}  // namespace quillmark::sim
