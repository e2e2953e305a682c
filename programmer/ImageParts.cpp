#include "ImageParts.h"

#include <algorithm>
#include <span>

#include "AtomicFile.h"

namespace quillmark {

ImageParts PartsOf(const std::string& imagePath, std::uint32_t address, const std::vector<unsigned>& sectors) {
    const std::vector<std::uint8_t> image = ReadWholeFile(imagePath);
    const auto sectorCount = static_cast<unsigned>((image.size() + kFlashSectorSize - 1) / kFlashSectorSize);
    if (sectors.size() == sectorCount) return {{}, {{imagePath, address, 0, sectorCount}}};
    ImageParts parts;
    for (std::size_t first = 0; first < sectors.size();) {
        std::size_t end = first + 1;
        while (end < sectors.size() && sectors[end] == sectors[end - 1] + 1) ++end;
        const std::size_t from = std::size_t{sectors[first]} * kFlashSectorSize;
        const std::size_t to = std::min(std::size_t{sectors[end - 1] + 1} * kFlashSectorSize, image.size());
        parts.Files.emplace_back(std::span(image).subspan(from, to - from));
        parts.Writes.push_back({parts.Files.back().Path(), address + static_cast<std::uint32_t>(from), sectors[first],
                                static_cast<unsigned>(end - first)});
        first = end;
    }
    return parts;
}

std::string SectorsText(const std::vector<ImagePart>& parts) {
    unsigned count = 0;
    std::string text;
    for (const ImagePart& part : parts) {
        count += part.SectorCount;
        text += (text.empty() ? "" : ", ") + std::to_string(part.FirstSector);
        if (part.SectorCount > 1) text += "-" + std::to_string(part.FirstSector + part.SectorCount - 1);
    }
    return (count == 1 ? "sector " : "sectors ") + text;
}

}  // namespace quillmark
