// Writes a synthetic stand-in for the stock internal-flash image, as long as the real one:
// fixed pseudo-random filler with a plausible vector table, a plain Thumb-2 BL or B.W at each
// call site that the patch redirects (to the stock routine it calls in the real firmware),
// and four bytes chosen so that the image's CRC-32 is the stock image's.
//
// Usage: stock_image_generator OUTPUT
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include <vector>

#include "StockFirmwareSites.h"
#include "StockImage.h"
#include "ToolHelp.h"

namespace {

constexpr std::uint32_t kFlashBase = quillmark::contract::kFlashBank1.First;
constexpr std::size_t kImageSize = quillmark::contract::kStockImageLength;
constexpr std::uint32_t kStockCrc = quillmark::contract::kStockImageCrc;
// Free filler bytes just below the payload's place, touched by no patch write.
constexpr std::size_t kCrcFillerOffset = 0x19FF0;

constexpr std::uint32_t kInitialStackPointer = 0x20020000;
constexpr std::uint32_t kResetHandler = STOCK_RESET_HANDLER;
constexpr std::uint32_t kDefaultHandler = 0x08017A95;
constexpr std::size_t kVectorCount = 16 + 150;  // Cortex-M system vectors + STM32H7 interrupts

constexpr std::uint16_t kThumbBxLr = 0x4770;
constexpr std::uint16_t kThumbBranchToSelf = 0xE7FE;

using Image = std::vector<std::uint8_t>;

std::size_t OffsetOf(std::uint32_t address) { return address - kFlashBase; }

void PutHalfword(Image& image, std::size_t offset, std::uint16_t value) {
    image[offset] = static_cast<std::uint8_t>(value);
    image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutWord(Image& image, std::size_t offset, std::uint32_t value) {
    PutHalfword(image, offset, static_cast<std::uint16_t>(value));
    PutHalfword(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void FillPseudoRandom(Image& image) {
    std::uint32_t state = 0x51A7E5ED;  // xorshift32, fixed seed: the same image every time
    for (auto& byte : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
}

void PutVectorTable(Image& image) {
    PutWord(image, 0, kInitialStackPointer);
    PutWord(image, 4, kResetHandler);
    for (std::size_t vector = 2; vector < kVectorCount; ++vector) {
        const bool reserved = (vector >= 7 && vector <= 10) || vector == 13;
        PutWord(image, 4 * vector, reserved ? 0 : kDefaultHandler);
    }
    // Both handlers wait in place, so a run that reaches them stays put.
    PutHalfword(image, OffsetOf(kResetHandler & ~1u), kThumbBranchToSelf);
    PutHalfword(image, OffsetOf(kDefaultHandler & ~1u), kThumbBranchToSelf);
}

// Each called routine returns at once, so a run through a site comes back.
void PutRoutineStubs(Image& image) {
    for (const auto& site : quillmark::contract::kCallSites)
        PutHalfword(image, OffsetOf(site.StockRoutine & ~1u), kThumbBxLr);
}

// The reflected CRC-32 of zlib, with its table run forwards and backwards.
class Crc32Table {
public:
    Crc32Table() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            FTable[n] = c;
            // The table's top bytes are all different, so the top byte names the index.
            FIndexOfTopByte[c >> 24] = static_cast<std::uint8_t>(n);
        }
    }

    std::uint32_t Forward(std::uint32_t state, std::uint8_t byte) const {
        return (state >> 8) ^ FTable[(state ^ byte) & 0xFF];
    }

    std::uint32_t Backward(std::uint32_t state, std::uint8_t byte) const {
        const std::uint8_t index = FIndexOfTopByte[state >> 24];
        return ((state ^ FTable[index]) << 8) | static_cast<std::uint8_t>(index ^ byte);
    }

private:
    std::array<std::uint32_t, 256> FTable{};
    std::array<std::uint8_t, 256> FIndexOfTopByte{};
};

// Chooses the four bytes at the offset so that the whole image's CRC-32 is the target.
void ForceCrc(Image& image, std::size_t offset, std::uint32_t target) {
    const Crc32Table crc;
    std::uint32_t before = 0xFFFFFFFF;
    for (std::size_t i = 0; i < offset; ++i) before = crc.Forward(before, image[i]);
    std::uint32_t after = ~target;
    for (std::size_t i = image.size(); i-- > offset + 4;) after = crc.Backward(after, image[i]);
    // Unwinding the four unknown bytes as zeros leaves their value XORed into the state.
    for (int i = 0; i < 4; ++i) after = crc.Backward(after, 0);
    PutWord(image, offset, after ^ before);
}

std::uint32_t ZlibCrc32(const Image& image) {
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), image.data(), static_cast<uInt>(image.size())));
}

constexpr std::string_view kHelp = R"(Usage: stock_image_generator OUTPUT

Writes a synthetic stand-in for the stock image to OUTPUT for the tests: 131072
bytes that carry the stock image's CRC-32 (EFAAEFE6), a plausible vector table and
a branch at each call site that the patch redirects. It holds none of the stock
firmware and runs nothing on a device.
)";

}  // namespace

int main(int argc, char** argv) {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    if (argc != 2) return UsageError("stock_image_generator", "expects OUTPUT");
    Image image(kImageSize);
    FillPseudoRandom(image);
    PutVectorTable(image);
    PutRoutineStubs(image);
    for (const auto& site : quillmark::contract::kCallSites)
        PutWord(image, OffsetOf(site.Address), quillmark::contract::StockBranchWord(site));
    ForceCrc(image, kCrcFillerOffset, kStockCrc);

    if (ZlibCrc32(image) != kStockCrc) {
        std::fprintf(stderr, "stock_image_generator: CRC forcing failed\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "stock_image_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
