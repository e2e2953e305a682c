#pragma once
// What the homebrew menu's launcher makes of a file system area's FILE records, walked as
// its chain walk goes: shown by "fs list" and checked by "upload --at" before an area is
// written.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark::cli {

struct ChainRecord {
    std::uint32_t offset = 0;  // from the area's start
    std::string name;          // empty when the area holds none for it
    std::uint32_t dataSize = 0;
    std::string leftOutBecause;    // why the launcher passes over it; empty when it lists it
    bool reachesPastArea = false;  // left out because its name or contents run past the area's end
};

struct AreaChain {
    std::vector<ChainRecord> records;  // in chain order
    std::uint32_t end = 0;             // where the walk stops
    // Why the chain breaks at `end`, as "fs list" tells it; empty when the area holds the
    // word that ends the chain there.
    std::string brokenBecause;
    std::size_t listed = 0;  // the records the launcher lists
};

// Walks the area as the launcher would find it at `address`.
AreaChain WalkAreaChain(std::span<const std::uint8_t> area, std::uint32_t address);

}  // namespace quillmark::cli
