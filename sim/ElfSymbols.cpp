/*
 * Walks the section headers of an ELF image and collects the named symbols into a map for lookup
 * by name. FromFile loads the whole file and hands it to FromBytes, which follows each symbol
 * table to its linked string section. Image bytes are fetched through Reader, whose bounds check
 * turns a truncated file or a wild offset into an Error.
 */
#include "ElfSymbols.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Error.h"

namespace quillmark::sim {

namespace {

constexpr std::uint32_t SectionSymbolTable = 2;
constexpr std::uint32_t SymbolEntrySize = 16;
constexpr std::uint32_t SectionHeaderSize = 40;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
    std::uint32_t U32(std::uint64_t at) const {
        Need(at, 4);
        // The top byte is widened first because a value of 0x80 or more shifted by 24 would land
        // in the sign bit of int.
        return FBytes[at] | FBytes[at + 1] << 8 | FBytes[at + 2] << 16 | std::uint32_t{FBytes[at + 3]} << 24;
    }
    std::uint16_t U16(std::uint64_t at) const {
        Need(at, 2);
        return static_cast<std::uint16_t>(FBytes[at] | FBytes[at + 1] << 8);
    }
    std::uint8_t U8(std::uint64_t at) const {
        Need(at, 1);
        return FBytes[at];
    }
    // Stops at the terminating zero or at `end`, so an unterminated name cannot run on into the
    // next section.
    std::string String(std::uint64_t at, std::uint64_t end) const {
        std::string text;
        for (; at < end && U8(at) != 0; ++at) text += static_cast<char>(U8(at));
        return text;
    }

private:
    // Offsets are 64-bit so that sums of 32-bit fields from the file cannot wrap round and pass
    // this check.
    void Need(std::uint64_t at, std::uint64_t count) const {
        if (at + count > FBytes.size()) throw Error("ELF file is truncated");
    }
    std::span<const std::uint8_t> FBytes;
};

}  // namespace

ElfSymbols ElfSymbols::FromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot open " + path.string());
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return FromBytes(bytes);
}

ElfSymbols ElfSymbols::FromBytes(std::span<const std::uint8_t> file) {
    const Reader elf(file);
    // The bytes 7F 45 4C 46 read as a little-endian word give 0x464C457F; the next two bytes
    // select 32-bit class and little-endian data.
    if (elf.U32(0) != 0x464C457F || elf.U8(4) != 1 || elf.U8(5) != 1)
        throw Error("not a 32-bit little-endian ELF file");
    const std::uint32_t section_headers = elf.U32(0x20);
    const std::uint16_t section_count = elf.U16(0x30);
    ElfSymbols result;
    for (std::uint32_t i = 0; i < section_count; ++i) {
        const std::uint64_t header = section_headers + std::uint64_t{i} * SectionHeaderSize;
        if (elf.U32(header + 4) != SectionSymbolTable) continue;
        const std::uint32_t table = elf.U32(header + 0x10);
        const std::uint32_t table_size = elf.U32(header + 0x14);
        const std::uint64_t strings_header =
            section_headers + std::uint64_t{elf.U32(header + 0x18)} * SectionHeaderSize;
        const std::uint64_t strings = elf.U32(strings_header + 0x10);
        const std::uint64_t strings_end = strings + elf.U32(strings_header + 0x14);
        // A partial entry at the end is ignored: a table of 40 bytes yields two symbols.
        for (std::uint64_t entry = table; entry + SymbolEntrySize <= std::uint64_t{table} + table_size;
             entry += SymbolEntrySize) {
            const std::string name = elf.String(strings + elf.U32(entry), strings_end);
            // When a name occurs more than once, the last entry replaces the earlier ones.
            if (!name.empty()) result.FSymbols[name] = Symbol{elf.U32(entry + 4), elf.U32(entry + 8)};
        }
    }
    return result;
}

const ElfSymbols::Symbol& ElfSymbols::operator[](const std::string& name) const {
    const auto found = FSymbols.find(name);
    if (found == FSymbols.end()) throw Error("symbol " + name + " not found in the ELF file");
    return found->second;
}

}  // namespace quillmark::sim
