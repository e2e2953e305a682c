#include "SramEcc.h"

#include <algorithm>
#include <bit>

namespace quillmark::sim {

namespace {
constexpr std::size_t NoBlock = SramEcc::BlockCount;

std::size_t BlockOf(std::uint32_t address) {
    const auto& blocks = SramEcc::Blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].Holds(address)) return i;
    return NoBlock;
}
}  // namespace

bool SramEcc::Block::Holds(std::uint32_t address) const {
    return address - window.base < window.size && (lane < 0 || ((address >> 2) & 1) == std::uint32_t(lane));
}

const std::array<SramEcc::Block, SramEcc::BlockCount>& SramEcc::Blocks() {
    static const std::array<Block, BlockCount> blocks = {{{"ITCM", Itcm, 8},
                                                          {"D0TCM", Dtcm, 4, 0},
                                                          {"D1TCM", Dtcm, 4, 1},
                                                          {"AXI SRAM1", {0x24000000, 0x40000}, 8},
                                                          {"AXI SRAM2", {0x24040000, 0x60000}, 8},
                                                          {"AXI SRAM3", {0x240A0000, 0x60000}, 8},
                                                          {"AHB SRAM1", {0x30000000, 0x10000}, 4},
                                                          {"AHB SRAM2", {0x30010000, 0x10000}, 4},
                                                          {"SRD SRAM", SrdSram, 4}}};
    return blocks;
}

void SramEcc::Store(std::uint32_t address, unsigned size) { Access(true, address, size); }

void SramEcc::Load(std::uint32_t address, unsigned size) { Access(false, address, size); }

void SramEcc::Access(bool store, std::uint32_t address, unsigned size) {
    const std::size_t block = BlockOf(address);
    if (block != NoBlock && Blocks()[block].word == 8 && size == 4) {
        const std::uint64_t instruction = FEngine.Instructions();
        if (address % 8 == 4 && FHalf && FHalf->store == store && FHalf->address == address - 4 &&
            FHalf->instruction == instruction) {
            const Half first = *FHalf;
            FHalf.reset();
            AccessWord(store, block, first.address, 0xFF, &first.before);
            return;
        }
        Settle();
        if (address % 8 == 0) {
            FHalf = Half{store, address, instruction, {}};
            FEngine.ReadMemory(address, FHalf->before);
            return;
        }
    } else {
        Settle();
    }
    // An access may cross ECC words (a cache line, or an unaligned access); each takes its own bytes of it.
    for (std::uint32_t at = address; at < address + size;) {
        const std::size_t at_block = BlockOf(at);
        if (at_block == NoBlock) return;
        const std::uint32_t word_size = Blocks()[at_block].word;
        const std::uint32_t word = at & ~(word_size - 1);
        const std::uint32_t end = std::min(address + size, word + word_size);
        AccessWord(store, at_block, word, static_cast<std::uint8_t>(((1u << (end - at)) - 1) << (at - word)));
        at = end;
    }
}

void SramEcc::Settle() {
    if (!FHalf) return;
    const Half first = *FHalf;
    FHalf.reset();
    AccessWord(first.store, BlockOf(first.address), first.address, 0x0F, &first.before);
}

void SramEcc::AccessWord(bool store, std::size_t block, std::uint32_t word, std::uint8_t bytes,
                         const std::array<std::uint8_t, 8>* before) {
    const std::uint32_t word_size = Blocks()[block].word;
    const bool full = bytes == static_cast<std::uint8_t>((1u << word_size) - 1);
    std::optional<Pending>& buffer = FBuffers[block];
    if (!store) {
        if (full && buffer && buffer->word == word) buffer->readWhole = true;
        return;
    }
    if (buffer && buffer->word != word) {
        if (full) return;  // a full-width store elsewhere leaves the waiting word waiting
        buffer.reset();    // a partial one moves it into the RAM and waits itself
    }
    if (!buffer) {
        if (full) return;
        buffer = Pending{&Blocks()[block], word};
        if (before)
            std::copy_n(before->begin(), word_size, buffer->before.begin());
        else
            FEngine.ReadMemory(word, std::span(buffer->before.data(), word_size));
    }
    if (full && buffer->readWhole) {
        buffer.reset();  // read aligned, then rewritten whole: in the RAM now
        return;
    }
    buffer->written |= bytes;
    buffer->readWhole = false;
}

std::vector<SramEcc::Pending> SramEcc::PendingWrites() {
    Settle();
    std::vector<Pending> pending;
    for (const auto& buffer : FBuffers)
        if (buffer) pending.push_back(*buffer);
    return pending;
}

std::vector<SramEcc::Pending> SramEcc::Drop() {
    std::vector<Pending> dropped = PendingWrites();
    for (auto& buffer : FBuffers) buffer.reset();
    return dropped;
}

unsigned SramEcc::Pending::WrittenBytes() const { return static_cast<unsigned>(std::popcount(written)); }

std::string SramEcc::Pending::Describe() const {
    return std::to_string(WrittenBytes()) + " of the " + std::to_string(block->word) + " bytes of the ECC word at " +
           Hex32(word) + " in " + block->name;
}

}  // namespace quillmark::sim
