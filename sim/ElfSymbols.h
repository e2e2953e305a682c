#pragma once
// The symbol table of a 32-bit little-endian ELF file (the built payload), so tests
// and tools reach the payload's internal routines and objects by name.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

namespace quillmark::sim {

class ElfSymbols {
public:
    struct Symbol {
        std::uint32_t value;  // address; Thumb functions carry bit 0
        std::uint32_t size;
    };

    static ElfSymbols FromFile(const std::filesystem::path& path);
    static ElfSymbols FromBytes(std::span<const std::uint8_t> file);

    // Raises quillmark::Error naming the symbol when it is missing.
    const Symbol& operator[](const std::string& name) const;
    bool Contains(const std::string& name) const { return FSymbols.contains(name); }

private:
    std::map<std::string, Symbol> FSymbols;
};

}  // namespace quillmark::sim
