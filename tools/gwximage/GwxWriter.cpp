/*
 * Turns section files or an ELF file's segments into the bytes of a GWX image. Both ways make a
 * list of sections, each raw or packed, test the summed sizes, then pass the list through
 * CheckedImage, which lays it out and judges the finished bytes. Command-line sections are tested
 * twice, by the file system's sizes before reading and by the real ones after. ELF segments are
 * not tested one by one here, so their file must have passed ElfProblem's checks beforehand.
 */
#include "GwxWriter.h"

#include <lz4.h>
#include <lz4hc.h>

#include <filesystem>
#include <stdexcept>

#include "AtomicFile.h"
#include "Error.h"
#include "ExecutableFormats.h"
#include "HexArgument.h"
#include "HexText.h"

namespace quillmark::gwx {

namespace {
constexpr std::uint32_t Magic = 0x00585747;  // "GWX\0"
constexpr std::uint32_t HeaderSize = 12;
constexpr std::uint32_t RecordSize = 16;

// Appends the lowest byte first whatever the host's byte order, so Magic comes out as 47 57 58 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The largest external flash the menu knows; a larger image could never be read.
constexpr std::uint64_t kLargestImage = 64u << 20;
// The address at which ElfProblem demands a vector table; the two must stay equal, or an accepted
// ELF file would boot from elsewhere.
constexpr std::uint32_t kElfVectorTable = 0x24000000;

// The file's size as the system tells it; 0 for a pipe or device, whose length shows only
// once it is read.
std::uint64_t SizeBeforeReading(const std::string& path) {
    std::error_code error;
    const std::uint64_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    // On failure file_size returns the largest value, which would be refused as a huge section; 0
    // leaves the matter to the read that follows.
    return error ? 0 : size;
}

// What the menu's launch would refuse of a section that unpacks to `size` bytes at its
// destination.
void CheckDestination(const std::string& section, std::uint32_t dest, std::uint64_t size) {
    // The 64-bit size is compared before it is narrowed: 100000010 (hexadecimal) would otherwise
    // pass for a section of 10.
    if (size <= 0xFFFFFFFF && IsLaunchDestination(dest, static_cast<std::uint32_t>(size))) return;
    throw Error("\"" + section + "\" would write " + std::to_string(size) + " bytes at " + Hex8(dest) +
                ", which the menu refuses to launch: a section must lie in one RAM window (ITCM, DTCM, AXI SRAM, AHB "
                "SRAM), clear of the launch stack (240FFC00-240FFFFF) and the boot mailbox (2001FFF8-2001FFFF)");
}

// An image of the stored sizes ends within 64 MB.
void CheckImageSize(const std::vector<std::uint64_t>& storedSizes) {
    // Summed in 64 bits so that files of gigabytes cannot wrap to a small length. With one section
    // the header and record take 12 + 16 = 28 bytes, which leaves 67108836 for its contents;
    // exactly 64 MB still passes.
    std::uint64_t length = HeaderSize + std::uint64_t{RecordSize} * storedSizes.size();
    for (const std::uint64_t size : storedSizes) length += size;
    if (length > kLargestImage)
        throw Error("the image would take " + std::to_string(length) +
                    " bytes, more than 64 MB, the largest external flash the menu knows");
}

// The image, checked as the launcher checks it before it starts one, over its own bytes.
std::vector<std::uint8_t> CheckedImage(std::uint32_t boot_addr, std::span<const GwxSection> sections) {
    std::vector<std::uint8_t> image = BuildGwxImage(boot_addr, sections);
    // The size fits 32 bits because both callers run CheckImageSize first.
    if (!GwxFitsMemory(image.data(), static_cast<std::uint32_t>(image.size())))
        throw Error("the image holds a section that the menu refuses to launch");
    return image;
}
}  // namespace

GwxSection StoredSection(std::uint32_t dest, std::span<const std::uint8_t> bytes) {
    return {dest, static_cast<std::uint32_t>(bytes.size()), {bytes.begin(), bytes.end()}};
}

GwxSection CompressedSection(std::uint32_t dest, std::span<const std::uint8_t> bytes) {
    // Keeps the size within LZ4's limit, and so within the int its functions take.
    if (bytes.size() > LZ4_MAX_INPUT_SIZE) throw std::length_error("section too large for one LZ4 block");
    const int size = static_cast<int>(bytes.size());
    std::vector<std::uint8_t> packed(LZ4_compressBound(size));
    const int packed_size =
        LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(packed.data()), size,
                        static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
    // Equality counts as no gain: 100 bytes packed into 100 would be read as not packed. Empty
    // input ends here too, as no packed size is below 0.
    if (packed_size <= 0 || packed_size >= size) return StoredSection(dest, bytes);
    packed.resize(packed_size);
    return {dest, static_cast<std::uint32_t>(size), std::move(packed)};
}

std::vector<std::uint8_t> BuildGwxImage(std::uint32_t boot_addr, std::span<const GwxSection> sections) {
    std::vector<std::uint8_t> image;
    PutWord(image, Magic);
    PutWord(image, boot_addr);
    PutWord(image, static_cast<std::uint32_t>(sections.size()));
    // Contents follow the last record without padding, in record order, so both loops must go
    // through the sections alike. Sections storing 100 and 50 bytes get offsets 12 + 2 * 16 = 44
    // and 144, and the image is 194 bytes long. Offsets are 32-bit sums, which the callers'
    // CheckImageSize keeps in range.
    std::uint32_t offset = HeaderSize + RecordSize * static_cast<std::uint32_t>(sections.size());
    for (const GwxSection& section : sections) {
        PutWord(image, section.Dest);
        PutWord(image, section.UnpackedSize);
        PutWord(image, offset);
        PutWord(image, static_cast<std::uint32_t>(section.Stored.size()));
        offset += static_cast<std::uint32_t>(section.Stored.size());
    }
    for (const GwxSection& section : sections) image.insert(image.end(), section.Stored.begin(), section.Stored.end());
    return image;
}

bool ParseSectionArgument(const std::string& text, SectionArgument& section, std::string& problem) {
    // Only the first two colons divide the text, so a path may hold more: "lz4:24000000:C:\a.bin"
    // splits at 3 and 12 and keeps "C:\a.bin". `section` is written only on success, `problem`
    // only on failure.
    const std::size_t first = text.find(':'), second = text.find(':', first + 1);
    std::uint32_t dest;
    if (first == std::string::npos || second == std::string::npos ||
        !ParseHex(text.substr(first + 1, second - first - 1), dest)) {
        problem = "\"" + text + "\" is not stored:DEST:FILE or lz4:DEST:FILE";
        return false;
    }
    const std::string kind = text.substr(0, first);
    if (kind != "stored" && kind != "lz4") {
        problem = "\"" + kind + "\" is neither stored nor lz4";
        return false;
    }
    section = {text, kind == "lz4", dest, text.substr(second + 1)};
    return true;
}

std::vector<std::uint8_t> ReadGwxImage(std::uint32_t boot_addr, std::span<const SectionArgument> arguments) {
    // A packed section is stored as it is when packing does not make it smaller.
    std::vector<std::uint64_t> sizes;
    for (const SectionArgument& section : arguments) {
        sizes.push_back(SizeBeforeReading(section.path));
        CheckDestination(section.text, section.dest, sizes.back());
    }
    CheckImageSize(sizes);
    std::vector<GwxSection> sections;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const SectionArgument& section = arguments[i];
        const std::vector<std::uint8_t> bytes = ReadWholeFile(section.path);
        // Tested again because a pipe counted as 0 before, and a file may have changed since.
        CheckDestination(section.text, section.dest, bytes.size());
        sections.push_back(section.packed ? CompressedSection(section.dest, bytes)
                                          : StoredSection(section.dest, bytes));
        // The stored size replaces the estimate, while sections not yet read keep theirs. The sum
        // is thus tested after each file, and an image grown too large stops before the next is
        // read.
        sizes[i] = sections.back().Stored.size();
        CheckImageSize(sizes);
    }
    return CheckedImage(boot_addr, sections);
}

std::vector<std::uint8_t> GwxImageOfElf(std::span<const std::uint8_t> elf, bool packed) {
    std::vector<GwxSection> sections;
    std::vector<std::uint64_t> sizes;
    ForEachLoadableSegment(elf.data(), [&](const ElfSegment& segment) {
        // A segment that only reserves memory has no bytes to copy, so it gets no section.
        if (segment.FileSize == 0) return;
        // subspan does not check its range; the segment must already be known to lie inside the
        // file.
        const std::span<const std::uint8_t> bytes = elf.subspan(segment.FileOffset, segment.FileSize);
        sections.push_back(packed ? CompressedSection(segment.Address, bytes) : StoredSection(segment.Address, bytes));
        sizes.push_back(sections.back().Stored.size());
    });
    CheckImageSize(sizes);
    return CheckedImage(kElfVectorTable, sections);
}

}  // namespace quillmark::gwx
