/*
 * Judges on the host whether the launcher would take a name and its contents, giving the reason
 * for a refusal as text and an empty string for none. ContentsProblem picks the ELF or the GWX
 * checks by the kind drawn from the name. Within each, the checks run in a fixed order, since a
 * later one reads what an earlier one has shown to lie inside the file.
 */
#include "LaunchableFile.h"

#include "ExecutableFormats.h"
#include "FileRecords.h"
#include "FileSystemImage.h"
#include "Font.h"

namespace quillmark::fsimage {

namespace {
// Every program starts through the vector table at the start of AXI SRAM.
constexpr std::uint32_t kVectorTable = 0x24000000;
constexpr std::uint32_t kVectorTableHead = 8;  // the stack pointer and the reset handler

FileKind KindOf(const std::string& name) {
    return FileKindFromName(name.data(), static_cast<std::uint32_t>(name.size()));
}

bool LoadsVectorTable(const std::uint8_t* file) {
    bool loads = false;
    ForEachLoadableSegment(file, [&](const ElfSegment& segment) {
        // The first two tests keep the unsigned subtractions from wrapping. One segment's file
        // bytes must hold the whole head: at 24000000 a FileSize of 8 passes (0 <= 0), while 7
        // bytes, or a start at 24000004, fail.
        loads = loads || (segment.Address <= kVectorTable && segment.FileSize >= kVectorTableHead &&
                          kVectorTable - segment.Address <= segment.FileSize - kVectorTableHead);
    });
    return loads;
}

std::string GwxProblem(std::span<const std::uint8_t> image) {
    if (image.size() < kGwxHeaderSize || !IsGwxImage(image.data()))
        return "does not start with the magic word \"GWX\", which the launch refuses";
    if (!GwxFitsMemory(image.data(), static_cast<std::uint32_t>(image.size())))
        return "has a section outside the image or outside the RAM a launch writes, or a boot address that is no "
               "multiple of 4";
    return {};
}
}  // namespace

std::string ElfProblem(std::span<const std::uint8_t> file) {
    // The length is tested before the header is read. ElfFitsMemory must also pass before
    // LoadsVectorTable, which walks the segments from a bare pointer without a length.
    if (file.size() < kElfHeaderSize || !IsLaunchableElf(file.data()))
        return "is no 32-bit little-endian ARM executable, which the launch refuses";
    if (!ElfFitsMemory(file.data(), static_cast<std::uint32_t>(file.size())))
        return "has a program header or segment outside the file, or a segment outside the RAM a launch writes "
               "(one RAM window clear of the launch stack 240FFC00-240FFFFF and the boot mailbox 2001FFF8-2001FFFF)";
    if (!LoadsVectorTable(file.data()))
        return "loads no vector table at 24000000, where the launch starts every program";
    return {};
}

std::string NameProblem(const std::string& name) {
    if (name.find('\0') != std::string::npos || KindOf(name) == FileKind::None)
        return "\"" + name + "\" does not end in .elf or .gwx (lower case), so the launcher would not list it";
    const FileShape shape{name, 0};
    // The area of one empty file is its record and the 4-byte word that ends the chain, so taking
    // off 4 leaves the record's length.
    if (FileSystemAreaLength({&shape, 1}) - 4 > 0xFFFF) return "\"" + name + "\" is too long for a FILE record";
    return {};
}

std::string CharactersWithoutGlyph(const std::string& name) {
    std::string missing;
    for (const char c : name)
        if (!HasGlyph(static_cast<std::uint8_t>(c))) missing += c;
    return missing;
}

std::string ContentsProblem(const std::string& name, std::span<const std::uint8_t> contents) {
    // Must come before the checks below, which narrow the size to 32 bits.
    if (contents.size() > 0xFFFFFFFF) return "\"" + name + "\" is larger than 4 GB";
    const std::string problem = KindOf(name) == FileKind::Elf ? ElfProblem(contents) : GwxProblem(contents);
    return problem.empty() ? problem : "\"" + name + "\" " + problem;
}

}  // namespace quillmark::fsimage
