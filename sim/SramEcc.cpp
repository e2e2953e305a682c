/*
 * Tracks, for each SRAM, the one code word that is still waiting in its buffer. Store finds the
 * SRAM, splits the store at code-word boundaries and hands each piece to StoreInWord, which opens,
 * extends or empties that SRAM's buffer. Store must run before the bytes reach memory, since the
 * old contents are read from there.
 */
#include "SramEcc.h"

#include <bit>

namespace quillmark::sim {

const std::array<SramEcc::Sram, 5>& SramEcc::Srams() {
    static const std::array<Sram, 5> srams = {{{"ITCM", Itcm, 4},
                                               {"DTCM", Dtcm, 4},
                                               {"AXI SRAM", AxiSram, 8},
                                               {"AHB SRAM", AhbSram, 4},
                                               {"SRD SRAM", SrdSram, 4}}};
    return srams;
}

void SramEcc::Store(std::uint32_t address, unsigned size) {
    for (std::size_t i = 0; i < Srams().size(); ++i) {
        const Sram& sram = Srams()[i];
        // Unsigned subtraction makes an address below the base wrap to a large value, so one
        // comparison checks both ends.
        if (address - sram.window.base >= sram.window.size) continue;
        // A store may cross code words; each takes its own bytes of it.
        for (std::uint32_t at = address; at < address + size;) {
            const std::uint32_t word = at & ~(sram.word - 1);
            const std::uint32_t end = std::min(address + size, word + sram.word);
            // A 4-byte store at offset 6 of an 8-byte word gives 0xC0 here, then 0x03 in the next
            // word.
            const auto bytes = static_cast<std::uint8_t>(((1u << (end - at)) - 1) << (at - word));
            StoreInWord(i, word, bytes);
            at = end;
        }
        return;
    }
}

void SramEcc::StoreInWord(std::size_t sram, std::uint32_t word, std::uint8_t bytes) {
    const std::uint8_t whole = static_cast<std::uint8_t>((1u << Srams()[sram].word) - 1);
    std::optional<Pending>& buffer = buffers_[sram];
    if (buffer && buffer->word != word) {
        if (bytes == whole) return;  // a full-width store elsewhere leaves the buffer waiting
        buffer.reset();              // a partial one moves it into memory
    }
    if (!buffer) {
        if (bytes == whole) return;
        buffer = Pending{&Srams()[sram], word};
        // Read only when the buffer opens; later stores to the same word must not replace these
        // bytes.
        engine_.ReadMemory(word, std::span(buffer->before.data(), Srams()[sram].word));
    }
    buffer->written |= bytes;
    if (buffer->written == whole) buffer.reset();  // the word is whole again
}

std::vector<SramEcc::Pending> SramEcc::PendingWrites() const {
    std::vector<Pending> pending;
    for (const auto& buffer : buffers_)
        if (buffer) pending.push_back(*buffer);
    return pending;
}

// Device memory is not written here; the returned records carry the address and old bytes needed
// to restore it.
std::vector<SramEcc::Pending> SramEcc::Drop() {
    std::vector<Pending> dropped = PendingWrites();
    for (auto& buffer : buffers_) buffer.reset();
    return dropped;
}

unsigned SramEcc::Pending::WrittenBytes() const { return static_cast<unsigned>(std::popcount(written)); }

std::string SramEcc::Pending::Describe() const {
    return std::to_string(WrittenBytes()) + " of the " + std::to_string(sram->word) + " bytes of the ECC word at " +
           Hex32(word) + " in " + sram->name;
}

}  // namespace quillmark::sim
