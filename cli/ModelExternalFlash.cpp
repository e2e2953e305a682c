#include "ModelExternalFlash.h"

#include <algorithm>
#include <bit>
#include <string>

#include "DeviceMemoryMap.h"
#include "Error.h"

namespace quillmark::cli {
namespace {
// Chip sizes the payload's flash probe knows, by the capacity byte of the identification.
constexpr std::uint32_t kSmallestChip = contract::kSmallestFlashChip;
constexpr std::uint32_t kLargestChip = contract::kLargestFlashChip;
constexpr std::uint8_t kMacronix = 0xC2, kMemoryType = 0x25;
}  // namespace

void AttachExternalFlash(sim::Device& device, const std::vector<std::uint8_t>& contents) {
    if (contents.size() > kLargestChip)
        throw Error("The external flash image of " + std::to_string(contents.size()) +
                    " bytes is larger than the largest chip the menu knows (64 MB).");
    const std::uint32_t size = std::max(kSmallestChip, std::bit_ceil(static_cast<std::uint32_t>(contents.size())));
    device.AttachExternalFlash(size, contents);
    const auto capacity = static_cast<std::uint8_t>(0x20 | std::countr_zero(size));
    device.ExternalFlashChip().SetJedecId({kMacronix, kMemoryType, capacity});
}

}  // namespace quillmark::cli
