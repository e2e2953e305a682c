#include "StockImagePatch.h"

#include <algorithm>

#include "Crc32.h"
#include "DumpCheck.h"
#include "Error.h"
#include "PatchTable.h"
#include "PayloadLayout.h"

namespace quillmark {

void CheckStockImage(std::span<const std::uint8_t> image) {
    if (StreamCrc32(image) != kStockImageCrc) throw Error("wrong firmware\n" + DumpHint(CheckDump(image)));
}

void PatchImage(std::span<std::uint8_t> image, std::span<const std::uint8_t> payload, const MenuConfigRows& rows) {
    // The rows are written into the payload copy; a payload without a whole block has none.
    if (payload.size() < kMenuConfigEnd)
        throw Error("The homebrew menu payload is too short: " + std::to_string(payload.size()) + " bytes");
    const std::size_t needed = kPayloadImageOffset + payload.size() + rows.NamesAreaLength();
    if (image.size() < needed)
        throw Error("The input file is too short for the patch: " + std::to_string(image.size()) + " bytes, " +
                    std::to_string(needed) + " needed");

    ApplyPatchTable(image);
    std::copy(payload.begin(), payload.end(), image.begin() + kPayloadImageOffset);
    WriteMenuConfig(image, payload.size(), rows);
}

}  // namespace quillmark
