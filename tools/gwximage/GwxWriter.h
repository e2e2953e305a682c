#pragma once
// Writes GWX images: the magic word "GWX\0", the boot address, the section count, one
// record per section (Dest, UnpackedSize, Offset, StoredSize), then the sections' stored
// bytes. A section is stored as it is or packed as one LZ4 block by liblz4.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark::gwx {

struct GwxSection {
    std::uint32_t Dest;
    std::uint32_t UnpackedSize;
    std::vector<std::uint8_t> Stored;  // the raw bytes, or an LZ4 block
};

GwxSection StoredSection(std::uint32_t dest, std::span<const std::uint8_t> bytes);
// Packed with LZ4 at the highest compression level; stored instead when packing does not
// make it smaller, since a stored size equal to the unpacked size means "not packed".
GwxSection CompressedSection(std::uint32_t dest, std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> BuildGwxImage(std::uint32_t boot_addr, std::span<const GwxSection> sections);

// A section named on a command line: "stored:DEST:FILE" or "lz4:DEST:FILE", DEST in
// hexadecimal.
struct SectionArgument {
    std::string text;  // as given
    bool packed;
    std::uint32_t dest;
    std::string path;
};
// The section, or the problem with the text in `problem`.
bool ParseSectionArgument(const std::string& text, SectionArgument& section, std::string& problem);

// Reads the sections' files and builds the image. Raises quillmark::Error for what the
// menu's launch would refuse (a section outside one RAM window clear of the launch stack
// and the boot mailbox, a boot address that is no multiple of 4) and for an image beyond
// 64 MB, the largest external flash the menu knows; sizes are checked before the files
// are read, so that files of gigabytes are never held in memory.
std::vector<std::uint8_t> ReadGwxImage(std::uint32_t boot_addr, std::span<const SectionArgument> sections);

// The image of an ELF file that passed the launch's checks: its loadable segments with
// contents, in header order, as sections (packed or stored), started from the vector
// table at 24000000 as the ELF file itself would be. Raises quillmark::Error as
// ReadGwxImage does.
std::vector<std::uint8_t> GwxImageOfElf(std::span<const std::uint8_t> elf, bool packed);

}  // namespace quillmark::gwx
