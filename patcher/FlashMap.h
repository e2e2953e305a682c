#pragma once
// The device's memories as a patched image configures them, and warnings about areas that
// collide and about firmware rows the device cannot use as meant. Internal flash bank 1
// holds the stock firmware, the homebrew menu, its names and the rest of the image; every
// memory holds the file system areas and firmware rows that start in it, with the free
// space between them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

struct FlashArea {
    std::uint64_t First;
    std::uint64_t End;  // one past the last byte; equal to First for an empty area
    // "stock firmware", "homebrew menu", "names", "file system 1", "firmware 2", "free", ...
    // A firmware row reaches up to the next area or the memory's end: the room it has.
    std::string Label;
};

struct FlashMemory {
    std::string Name;  // "internal flash bank 1", "internal flash bank 2", "external flash"
    std::uint64_t First;
    std::uint64_t End;
    std::vector<FlashArea> Areas;  // in address order, free space included
};

struct FlashMap {
    std::vector<FlashMemory> Memories;
    std::vector<std::string> Warnings;  // one sentence each, without a final full stop
};

// The map of a patched image that carries a payload of payloadLength bytes.
FlashMap BuildFlashMap(std::span<const std::uint8_t> image, std::size_t payloadLength);

// "08000000-08019FFF", or the first address alone for an empty area.
std::string RangeText(const FlashArea& area);

// "15 MB" and "256 KB" when exact, else "8732 bytes" (or "1 byte").
std::string SizeText(std::uint64_t bytes);

}  // namespace quillmark
