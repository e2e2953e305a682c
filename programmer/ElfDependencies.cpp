#include "ElfDependencies.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace quillmark {

namespace {

constexpr std::uint32_t kLoadSegment = 1;       // PT_LOAD
constexpr std::uint32_t kDynamicSegment = 2;    // PT_DYNAMIC
constexpr std::uint64_t kEndOfDynamic = 0;      // DT_NULL
constexpr std::uint64_t kNeeded = 1;            // DT_NEEDED
constexpr std::uint64_t kStringTable = 5;       // DT_STRTAB
constexpr std::uint64_t kStringTableSize = 10;  // DT_STRSZ
constexpr std::uint64_t kSoname = 14;           // DT_SONAME
// No library name comes near this; it bounds the reading of a damaged file.
constexpr std::size_t kLongestName = 4096;

struct Segment {
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t address;
    std::uint64_t fileSize;
};

// Reads the file's numbers in its own width and byte order, at absolute offsets.
class ElfReader {
public:
    ElfReader(std::istream& file, bool is64, bool bigEndian) : FFile(file), FIs64(is64), FBigEndian(bigEndian) {}

    bool Is64() const { return FIs64; }

    // An unsigned number of `width` bytes at `offset`; nothing past the end of the file.
    std::optional<std::uint64_t> Number(std::uint64_t offset, int width) const {
        std::array<unsigned char, 8> bytes{};
        if (!Read(offset, bytes.data(), width)) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const unsigned char byte = FBigEndian ? bytes[i] : bytes[width - 1 - i];
            value = (value << 8) | byte;
        }
        return value;
    }
    // A field that is 4 bytes wide in 32-bit files and 8 bytes in 64-bit ones.
    std::optional<std::uint64_t> Word(std::uint64_t offset) const { return Number(offset, FIs64 ? 8 : 4); }

    // The NUL-terminated text at `offset`, at most `limit` bytes long.
    std::optional<std::string> Text(std::uint64_t offset, std::uint64_t limit) const {
        std::string text;
        while (text.size() < limit && text.size() < kLongestName) {
            char c = 0;
            if (!Read(offset + text.size(), &c, 1)) return std::nullopt;
            if (c == '\0') return text;
            text += c;
        }
        return std::nullopt;
    }

private:
    bool Read(std::uint64_t offset, void* out, int count) const {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
        FFile.clear();
        FFile.seekg(static_cast<std::streamoff>(offset));
        FFile.read(static_cast<char*>(out), count);
        return FFile.gcount() == count;
    }

    std::istream& FFile;
    bool FIs64;
    bool FBigEndian;
};

std::optional<ElfReader> OpenElf(std::istream& file) {
    std::array<char, 6> ident{};
    file.read(ident.data(), ident.size());
    if (file.gcount() != static_cast<std::streamsize>(ident.size())) return std::nullopt;
    if (ident[0] != '\x7F' || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return std::nullopt;
    const char elfClass = ident[4];   // 1: 32 bits, 2: 64 bits
    const char byteOrder = ident[5];  // 1: little-endian, 2: big-endian
    if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) return std::nullopt;
    return ElfReader(file, elfClass == 2, byteOrder == 2);
}

std::vector<Segment> ReadSegments(const ElfReader& elf) {
    const auto table = elf.Word(elf.Is64() ? 32 : 28);           // e_phoff
    const auto entrySize = elf.Number(elf.Is64() ? 54 : 42, 2);  // e_phentsize
    const auto count = elf.Number(elf.Is64() ? 56 : 44, 2);      // e_phnum
    std::vector<Segment> segments;
    if (!table || !entrySize || !count) return segments;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t at = *table + i * *entrySize;
        const auto type = elf.Number(at, 4);
        const auto offset = elf.Word(at + (elf.Is64() ? 8 : 4));
        const auto address = elf.Word(at + (elf.Is64() ? 16 : 8));
        const auto fileSize = elf.Word(at + (elf.Is64() ? 32 : 16));
        if (!type || !offset || !address || !fileSize) break;
        segments.push_back({static_cast<std::uint32_t>(*type), *offset, *address, *fileSize});
    }
    return segments;
}

// The file offset of a loaded address, through the segment that holds it.
std::optional<std::uint64_t> FileOffsetOf(const std::vector<Segment>& segments, std::uint64_t address) {
    for (const Segment& segment : segments)
        if (segment.type == kLoadSegment && address >= segment.address && address - segment.address < segment.fileSize)
            return segment.offset + (address - segment.address);
    return std::nullopt;
}

}  // namespace

ElfLibraryNames ReadElfLibraryNames(std::istream& file) {
    const std::optional<ElfReader> elf = OpenElf(file);
    if (!elf) return {};
    const std::vector<Segment> segments = ReadSegments(*elf);

    // The dynamic section: DT_NEEDED and DT_SONAME entries hold offsets into the string
    // table that DT_STRTAB (a loaded address) and DT_STRSZ describe.
    std::vector<std::uint64_t> nameOffsets;
    std::optional<std::uint64_t> sonameOffset;
    std::optional<std::uint64_t> stringTableAddress;
    std::uint64_t stringTableSize = 0;
    for (const Segment& segment : segments) {
        if (segment.type != kDynamicSegment) continue;
        const std::uint64_t entrySize = elf->Is64() ? 16 : 8;
        for (std::uint64_t at = 0; at + entrySize <= segment.fileSize; at += entrySize) {
            const auto tag = elf->Word(segment.offset + at);
            const auto value = elf->Word(segment.offset + at + entrySize / 2);
            if (!tag || !value || *tag == kEndOfDynamic) break;
            if (*tag == kNeeded) nameOffsets.push_back(*value);
            if (*tag == kSoname) sonameOffset = *value;
            if (*tag == kStringTable) stringTableAddress = *value;
            if (*tag == kStringTableSize) stringTableSize = *value;
        }
        break;
    }
    if (!stringTableAddress) return {};
    const auto stringTable = FileOffsetOf(segments, *stringTableAddress);
    if (!stringTable) return {};

    const auto name = [&](std::uint64_t offset) -> std::optional<std::string> {
        if (offset >= stringTableSize) return std::nullopt;
        return elf->Text(*stringTable + offset, stringTableSize - offset);
    };
    ElfLibraryNames names;
    for (const std::uint64_t nameOffset : nameOffsets)
        if (auto needed = name(nameOffset)) names.Needed.push_back(std::move(*needed));
    if (sonameOffset) names.Soname = name(*sonameOffset);
    return names;
}

}  // namespace quillmark
