#pragma once
// The twenty words that send the stock firmware's reset and nineteen of its branches into
// the payload's entry table.
#include <array>
#include <cstdint>
#include <span>

namespace quillmark {

struct PatchWord {
    std::uint32_t ImageOffset;
    std::uint32_t Word;  // stored little-endian
};

extern const std::array<PatchWord, 20> kPatchTable;

// Writes the table's words into the image, in table order.
void ApplyPatchTable(std::span<std::uint8_t> image);

}  // namespace quillmark
