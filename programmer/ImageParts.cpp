#include "ImageParts.h"

#include <algorithm>
#include <span>
#include <utility>

#include "AtomicFile.h"

namespace quillmark {
namespace {

// The runs of consecutive sectors, each as its first sector and its count.
std::vector<std::pair<unsigned, unsigned>> RunsOf(const std::vector<unsigned>& sectors) {
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (std::size_t first = 0; first < sectors.size();) {
        std::size_t end = first + 1;
        while (end < sectors.size() && sectors[end] == sectors[end - 1] + 1) ++end;
        runs.emplace_back(sectors[first], static_cast<unsigned>(end - first));
        first = end;
    }
    return runs;
}

// The end of the bytes [from, to) of `image` without the erased flash words at the end of
// the last sector, never before that sector's first word.
std::size_t WithoutErasedTail(std::span<const std::uint8_t> image, std::size_t from, std::size_t to) {
    const std::size_t lastSector = from + (to - from - 1) / kFlashSectorSize * kFlashSectorSize;
    while (to > lastSector + kFlashWordSize) {
        const std::size_t word = (to - 1) / kFlashWordSize * kFlashWordSize;
        if (!std::all_of(image.begin() + word, image.begin() + to, [](std::uint8_t byte) { return byte == 0xFF; }))
            break;
        to = word;
    }
    return to;
}

}  // namespace

SectorSpan SectorsTouched(std::uint32_t address, std::uint64_t size) {
    const std::uint32_t offset = address % kFlashSectorSize;
    const std::uint64_t sectors = (offset + size + kFlashSectorSize - 1) / kFlashSectorSize;
    return {address - offset, static_cast<std::uint32_t>(sectors * kFlashSectorSize), offset};
}

std::vector<std::uint8_t> WithFileInPlace(std::span<const std::uint8_t> held, std::span<const std::uint8_t> file,
                                          std::uint32_t offset) {
    std::vector<std::uint8_t> merged(held.begin(), held.end());
    std::ranges::copy(file, merged.begin() + offset);
    return merged;
}

ImagePart WholeFilePart(const std::string& path, std::uint32_t address, std::uint64_t size) {
    return {path, address, 0, static_cast<unsigned>((size + kFlashSectorSize - 1) / kFlashSectorSize)};
}

ImageParts PartsOf(const std::string& imagePath, std::uint32_t address, const std::vector<unsigned>& sectors) {
    const std::vector<std::uint8_t> image = ReadWholeFile(imagePath);
    ImagePart whole = WholeFilePart(imagePath, address, image.size());
    if (sectors.size() == whole.SectorCount && WithoutErasedTail(image, 0, image.size()) == image.size())
        return {{}, {std::move(whole)}};
    ImageParts parts;
    for (const auto& [first, count] : RunsOf(sectors)) {
        const std::size_t from = std::size_t{first} * kFlashSectorSize;
        const std::size_t to =
            WithoutErasedTail(image, from, std::min(std::size_t{first + count} * kFlashSectorSize, image.size()));
        parts.Files.emplace_back(std::span(image).subspan(from, to - from));
        parts.Writes.push_back({parts.Files.back().Path(), address + static_cast<std::uint32_t>(from), first, count});
    }
    return parts;
}

std::string SectorsText(const std::vector<ImagePart>& parts) {
    std::vector<unsigned> sectors;
    for (const ImagePart& part : parts)
        for (unsigned sector = part.FirstSector; sector < part.FirstSector + part.SectorCount; ++sector)
            sectors.push_back(sector);
    return SectorNumbersText(sectors);
}

std::string SectorNumbersText(const std::vector<unsigned>& sectors) {
    std::string text;
    for (const auto& [first, count] : RunsOf(sectors)) {
        text += (text.empty() ? "" : ", ") + std::to_string(first);
        if (count > 1) text += "-" + std::to_string(first + count - 1);
    }
    return (sectors.size() == 1 ? "sector " : "sectors ") + text;
}

}  // namespace quillmark
