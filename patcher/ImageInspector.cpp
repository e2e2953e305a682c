#include "ImageInspector.h"

#include <algorithm>
#include <iterator>

#include "Crc32.h"
#include "ImageBytes.h"

namespace quillmark {
namespace {

bool HasMenuConfigBlock(std::span<const std::uint8_t> image) {
    if (image.size() < kPayloadImageOffset + kMenuConfigEnd) return false;
    const auto block = image.subspan(kPayloadImageOffset + kMenuConfigOffset, std::size(contract::kMenuConfigMagic));
    return std::ranges::equal(block, contract::kMenuConfigMagic,
                              [](std::uint8_t byte, char magic) { return byte == static_cast<std::uint8_t>(magic); });
}

bool CarriesPayload(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload) {
    return payload.size() >= kMenuConfigEnd && !PayloadDifference(image, payload);
}

}  // namespace

ImageKind ClassifyImage(std::span<const std::uint8_t> image) {
    if (StreamCrc32(image) == kStockImageCrc) return ImageKind::Stock;
    if (HasMenuConfigBlock(image) && ReadLongLE(image, 4) == kPatchedResetVector) return ImageKind::Patched;
    return ImageKind::Unknown;
}

bool HasPatchMarks(std::span<const std::uint8_t> image) {
    if (image.size() < 8 || ReadLongLE(image, 4) != kPatchedResetVector) return false;
    return image.size() < kPayloadImageOffset + kMenuConfigEnd || HasMenuConfigBlock(image);
}

std::optional<std::size_t> PayloadDifference(std::span<const std::uint8_t> image,
                                             std::span<const std::uint8_t> payload) {
    // The payload bytes a patch copies unchanged: all but the entry-table data word and the
    // configuration block's rows.
    const auto copied = [&](std::size_t offset) {
        return offset < kEntryDataWordOffset ||
               (offset >= kEntryDataWordOffset + 4 && offset < kFileSystemRowsOffset) || offset >= kMenuConfigEnd;
    };
    for (std::size_t offset = 0; offset < payload.size(); ++offset) {
        const std::size_t imageOffset = kPayloadImageOffset + offset;
        if (imageOffset >= image.size()) return imageOffset;
        if (copied(offset) && image[imageOffset] != payload[offset]) return imageOffset;
    }
    return std::nullopt;
}

MenuConfig ReadMenuConfig(std::span<const std::uint8_t> image) {
    MenuConfig config{};
    if (image.size() < kPayloadImageOffset + kMenuConfigEnd) return config;
    const auto payload = image.subspan(kPayloadImageOffset);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const std::size_t fileSystemRow = kFileSystemRowsOffset + kRowSize * i;
        const std::size_t firmwareRow = kFirmwareRowsOffset + kRowSize * i;
        config.FileSystems[i] = {ReadLongLE(payload, fileSystemRow), ReadLongLE(payload, fileSystemRow + 4)};
        config.Firmwares[i] = {ReadLongLE(payload, firmwareRow), ReadLongLE(payload, firmwareRow + 4)};
    }
    return config;
}

std::size_t PatchedPayloadLength(std::span<const std::uint8_t> image, std::span<const std::uint8_t> builtPayload) {
    if (CarriesPayload(image, builtPayload)) return builtPayload.size();
    // Another build's payload ends where its names begin.
    std::optional<std::uint32_t> firstName;
    for (const FirmwareEntry& row : ReadMenuConfig(image).Firmwares)
        if (row.Addr != 0 && row.NameAddr >= kPayloadAddr + kMenuConfigEnd && row.NameAddr - kFlashBase < image.size())
            firstName = std::min(firstName.value_or(row.NameAddr), row.NameAddr);
    return firstName ? *firstName - kPayloadAddr : builtPayload.size();
}

std::optional<std::string> ReadImageText(std::span<const std::uint8_t> image, std::uint32_t address,
                                         std::size_t maxLength) {
    if (address < kFlashBase || address - kFlashBase >= image.size()) return std::nullopt;
    const auto rest = image.subspan(address - kFlashBase);
    const auto limit = rest.begin() + static_cast<std::ptrdiff_t>(std::min(maxLength, rest.size()));
    return std::string(rest.begin(), std::find(rest.begin(), limit, std::uint8_t{0}));
}

}  // namespace quillmark
