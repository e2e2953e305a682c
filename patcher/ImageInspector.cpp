#include "ImageInspector.h"

#include <algorithm>
#include <string_view>

#include "Crc32.h"
#include "ImageBytes.h"

namespace quillmark {
namespace {

bool HasMenuConfigBlock(std::span<const std::uint8_t> image) {
    constexpr std::string_view kMagic = "CFG";
    if (image.size() < kPayloadImageOffset + kMenuConfigEnd) return false;
    const auto block = image.subspan(kPayloadImageOffset + kMenuConfigOffset, kMagic.size());
    return std::equal(block.begin(), block.end(), kMagic.begin());
}

}  // namespace

ImageKind ClassifyImage(std::span<const std::uint8_t> image) {
    if (StreamCrc32(image) == kStockImageCrc) return ImageKind::Stock;
    if (HasMenuConfigBlock(image) && ReadLongLE(image, 4) == kPatchedResetVector) return ImageKind::Patched;
    return ImageKind::Unknown;
}

MenuConfig ReadMenuConfig(std::span<const std::uint8_t> image) {
    const auto payload = image.subspan(kPayloadImageOffset);
    MenuConfig config{};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const std::size_t fileSystemRow = kFileSystemRowsOffset + kRowSize * i;
        const std::size_t firmwareRow = kFirmwareRowsOffset + kRowSize * i;
        config.FileSystems[i] = {ReadLongLE(payload, fileSystemRow), ReadLongLE(payload, fileSystemRow + 4)};
        config.Firmwares[i] = {ReadLongLE(payload, firmwareRow), ReadLongLE(payload, firmwareRow + 4)};
    }
    return config;
}

std::optional<std::string> ReadImageText(std::span<const std::uint8_t> image, std::uint32_t address,
                                         std::size_t maxLength) {
    if (address < kFlashBase || address - kFlashBase >= image.size()) return std::nullopt;
    const auto rest = image.subspan(address - kFlashBase);
    const auto limit = rest.begin() + static_cast<std::ptrdiff_t>(std::min(maxLength, rest.size()));
    return std::string(rest.begin(), std::find(rest.begin(), limit, std::uint8_t{0}));
}

}  // namespace quillmark
