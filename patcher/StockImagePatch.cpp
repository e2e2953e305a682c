#include "StockImagePatch.h"

#include <algorithm>

#include "Crc32.h"
#include "DumpCheck.h"
#include "Error.h"
#include "PatchTable.h"
#include "PayloadLayout.h"

namespace quillmark {
namespace {

std::string ByteCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

void CheckStockImage(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload) {
    if (StreamCrc32(image) != kStockImageCrc) throw Error("wrong firmware\n" + DumpHint(CheckDump(image, payload)));
}

void PatchImage(std::span<std::uint8_t> image, std::span<const std::uint8_t> payload, const MenuConfigRows& rows) {
    // The rows are written into the payload copy; a payload without a whole block has none.
    if (payload.size() < kMenuConfigEnd)
        throw Error("The homebrew menu payload is too short: " + std::to_string(payload.size()) + " bytes");
    const std::size_t payloadEnd = kPayloadImageOffset + payload.size();
    if (image.size() < payloadEnd)
        throw Error("The input file is too short for the patch: " + std::to_string(image.size()) + " bytes, " +
                    std::to_string(payloadEnd) + " needed");
    const std::size_t free = image.size() - payloadEnd;
    if (const std::size_t names = rows.NamesAreaLength(); names > free)
        throw Error("The firmware names do not fit in the image by " + ByteCount(names - free) + ": they take " +
                    ByteCount(names) + ", and " + ByteCount(free) + " are free behind the homebrew menu");

    ApplyPatchTable(image);
    std::copy(payload.begin(), payload.end(), image.begin() + kPayloadImageOffset);
    WriteMenuConfig(image, payload.size(), rows);
}

}  // namespace quillmark
