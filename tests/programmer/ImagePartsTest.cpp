#include "ImageParts.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;

struct PartsCase {
    const char* name;
    std::size_t usedInLastSector;  // bytes before the erased tail of the image's second sector
    std::vector<unsigned> sectors;
    std::uint32_t firstPartAddress;
    std::size_t firstPartSize;
};

// A part's file holds the image's bytes from its start up to the erased flash words that
// end its last sector: the erase leaves those as they are to be, and a bank written word by
// word spends most of a short file's time on them.
TEST(ImageParts, PartsLeaveOutTheErasedWordsThatEndTheirLastSector) {
    const PartsCase cases[] = {
        {"a used word rounds up", 100, {1}, 0x08102000, 112},
        {"an erased sector keeps one word", 0, {1}, 0x08102000, 16},
        {"a run of both sectors", 100, {0, 1}, 0x08100000, 0x2000 + 112},
        {"a sector without an erased tail", 0x2000, {1}, 0x08102000, 0x2000},
        {"a run ending before the image ends", 0x2000, {0}, 0x08100000, 0x1FF0},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        Bytes image(2 * kFlashSectorSize, 0xFF);
        std::fill(image.begin(), image.begin() + 0x1FF0, 0x5A);  // the first sector ends in one erased word
        std::fill(image.begin() + 0x2000, image.begin() + 0x2000 + c.usedInLastSector, 0x11);
        test::WriteBytes(folder.File("image.bin"), image);
        const ImageParts parts = PartsOf(folder.File("image.bin"), 0x08100000, c.sectors);
        ASSERT_EQ(parts.Writes.size(), 1u);
        EXPECT_EQ(parts.Writes[0].Address, c.firstPartAddress);
        EXPECT_EQ(parts.Writes[0].SectorCount, c.sectors.size());
        const Bytes written = test::ReadBytes(parts.Writes[0].Path);
        const std::size_t from = c.firstPartAddress - 0x08100000;
        EXPECT_EQ(written, Bytes(image.begin() + from, image.begin() + from + c.firstPartSize));
    }
}

// An image whose last sector ends in written flash goes as the file itself.
TEST(ImageParts, AllSectorsWithoutAnErasedTailAreTheFileItself) {
    test::TempFolder folder;
    const Bytes image(2 * kFlashSectorSize, 0x22);
    test::WriteBytes(folder.File("image.bin"), image);
    const ImageParts parts = PartsOf(folder.File("image.bin"), 0x08100000, {0, 1});
    ASSERT_EQ(parts.Writes.size(), 1u);
    EXPECT_EQ(parts.Writes[0].Path, folder.File("image.bin"));
    EXPECT_TRUE(parts.Files.empty());
}

}  // namespace
}  // namespace quillmark
