// Writes a synthetic stand-in for the stock internal-flash image: 131072 bytes of fixed
// pseudo-random filler with a plausible vector table, a plain Thumb-2 BL or B.W at each
// call site that the patch redirects (to the stock routine it calls in the real firmware),
// and four bytes chosen so that the image's CRC-32 is the stock image's, 0xEFAAEFE6.
//
// Usage: stock_image_generator OUTPUT
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "ToolHelp.h"
#include <vector>

namespace {

constexpr std::uint32_t kFlashBase = 0x08000000;
constexpr std::size_t kImageSize = 131072;
constexpr std::uint32_t kStockCrc = 0xEFAAEFE6;
// Free filler bytes just below the payload's place, touched by no patch write.
constexpr std::size_t kCrcFillerOffset = 0x19FF0;

constexpr std::uint32_t kInitialStackPointer = 0x20020000;
constexpr std::uint32_t kResetHandler = 0x08017A45;
constexpr std::uint32_t kDefaultHandler = 0x08017A95;
constexpr std::size_t kVectorCount = 16 + 150;  // Cortex-M system vectors + STM32H7 interrupts

constexpr std::uint16_t kThumbBxLr = 0x4770;
constexpr std::uint16_t kThumbBranchToSelf = 0xE7FE;

enum class Branch { BL, BW };

struct CallSite {
    std::uint32_t Site;
    std::uint32_t Routine;
    Branch Kind;
};

// The stock routines the redirected sites call.
constexpr std::uint32_t kMenuTriggerRoutine = 0x08009E54;
constexpr std::uint32_t kDataInitRoutine = 0x0800721C;
constexpr std::uint32_t kPassThroughRoutine = 0x0800A40C;
constexpr std::uint32_t kFlashCommandRoutine = 0x08007B32;
constexpr std::uint32_t kFlashStatusReadRoutine = 0x08007766;
constexpr std::uint32_t kFlashStatusWriteRoutine = 0x0800778A;
constexpr std::uint32_t kFlashInitRoutine = 0x08004F3C;

constexpr std::array<CallSite, 19> kCallSites{{
    {0x080072C4, kMenuTriggerRoutine, Branch::BL},
    {0x08017D82, kDataInitRoutine, Branch::BL},
    {0x080061A4, kPassThroughRoutine, Branch::BL},
    {0x08006378, kPassThroughRoutine, Branch::BL},
    {0x08007422, kFlashCommandRoutine, Branch::BL},
    {0x0800749A, kFlashCommandRoutine, Branch::BL},
    {0x0800751A, kFlashCommandRoutine, Branch::BL},
    {0x0800759C, kFlashCommandRoutine, Branch::BL},
    {0x08007604, kFlashCommandRoutine, Branch::BL},
    {0x08007684, kFlashCommandRoutine, Branch::BL},
    {0x08007762, kFlashCommandRoutine, Branch::BW},
    {0x080077D0, kFlashCommandRoutine, Branch::BW},
    {0x08007852, kFlashCommandRoutine, Branch::BL},
    {0x08007888, kFlashCommandRoutine, Branch::BL},
    {0x08004F98, kFlashStatusReadRoutine, Branch::BL},
    {0x08004FF6, kFlashStatusReadRoutine, Branch::BL},
    {0x08004FD8, kFlashStatusWriteRoutine, Branch::BL},
    {0x08004828, kFlashInitRoutine, Branch::BL},
    {0x08010602, kFlashInitRoutine, Branch::BL},
}};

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

// ARMv7-M BL (T1) and B.W (T4): the displacement is relative to the site plus 4.
void PutBranch(Image& image, const CallSite& call) {
    const std::int32_t offset = static_cast<std::int32_t>(call.Routine - (call.Site + 4));
    const std::uint32_t s = (offset >> 24) & 1;
    const std::uint32_t i1 = (offset >> 23) & 1;
    const std::uint32_t i2 = (offset >> 22) & 1;
    const std::uint32_t j1 = (~(i1 ^ s)) & 1;
    const std::uint32_t j2 = (~(i2 ^ s)) & 1;
    const std::uint32_t imm10 = (offset >> 12) & 0x3FF;
    const std::uint32_t imm11 = (offset >> 1) & 0x7FF;
    const std::uint32_t kindBits = call.Kind == Branch::BL ? 0xD000 : 0x9000;
    PutHalfword(image, OffsetOf(call.Site), static_cast<std::uint16_t>(0xF000 | s << 10 | imm10));
    PutHalfword(image, OffsetOf(call.Site) + 2,
                static_cast<std::uint16_t>(kindBits | j1 << 13 | j2 << 11 | imm11));
}

// Each called routine returns at once, so a run through a site comes back.
void PutRoutineStubs(Image& image) {
    for (const auto& call : kCallSites) PutHalfword(image, OffsetOf(call.Routine), kThumbBxLr);
}

// The reflected CRC-32 of zlib, with its table run forwards and backwards.
class Crc32Table {
public:
    Crc32Table() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            table_[n] = c;
            // The table's top bytes are all different, so the top byte names the index.
            indexOfTopByte_[c >> 24] = static_cast<std::uint8_t>(n);
        }
    }

    std::uint32_t Forward(std::uint32_t state, std::uint8_t byte) const {
        return (state >> 8) ^ table_[(state ^ byte) & 0xFF];
    }

    std::uint32_t Backward(std::uint32_t state, std::uint8_t byte) const {
        const std::uint8_t index = indexOfTopByte_[state >> 24];
        return ((state ^ table_[index]) << 8) | static_cast<std::uint8_t>(index ^ byte);
    }

private:
    std::array<std::uint32_t, 256> table_{};
    std::array<std::uint8_t, 256> indexOfTopByte_{};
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
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), image.data(), static_cast<uInt>(image.size())));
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
    for (const auto& call : kCallSites) PutBranch(image, call);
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
