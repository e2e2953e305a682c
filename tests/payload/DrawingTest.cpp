// Text and pixel drawing on an 8-bit frame held in host memory: cell layout,
// glyph bits, clipping rules and the font itself.
#include "Drawing.h"
#include "Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kWidth = 64;
constexpr std::uint16_t kHeight = 16;
// The untouched, ink and paper values all differ, so a test can tell a pixel painted as background
// from one never written.
constexpr std::uint8_t kUntouched = 0x11;
constexpr std::uint8_t kInk = 0xFF;
constexpr std::uint8_t kPaper = 0xFC;

class Drawing8Bit : public ::testing::Test {
protected:
    void SetUp() override {
        SelectContext(0);
        LayerContext& context = Current();
        context.DrawBuffer = FFrame.data();
        context.Width = kWidth;
        context.Height = kHeight;
        context.Ops = &DrawOps8Bit;
        SetColours(kInk, kPaper);
    }
    std::uint8_t At(int x, int y) const { return FFrame[y * kWidth + x]; }
    bool ColumnUntouched(int x) const {
        for (int y = 0; y < kHeight; ++y)
            if (At(x, y) != kUntouched) return false;
        return true;
    }
    std::vector<std::uint8_t> FFrame = std::vector<std::uint8_t>(kWidth * kHeight, kUntouched);
};

TEST_F(Drawing8Bit, GlyphBitsBecomeForegroundAndBackground) {
    DrawText(2, 3, "A");
    const char* rows[] = {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "....."};
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(At(2 + k, 3 + r), rows[r][k] == '#' ? kInk : kPaper) << "row " << r << " column " << k;
        }
    }
    EXPECT_EQ(At(2, 2), kUntouched);
    EXPECT_EQ(At(2, 11), kUntouched);
}

TEST_F(Drawing8Bit, TextUsesSixPixelCellsAndNeverWritesTheSixthColumn) {
    DrawText(10, 0, "AB");
    for (int x = 10; x <= 14; ++x) EXPECT_FALSE(ColumnUntouched(x)) << x;
    for (int x = 16; x <= 20; ++x) EXPECT_FALSE(ColumnUntouched(x)) << x;
    EXPECT_TRUE(ColumnUntouched(15));
    EXPECT_TRUE(ColumnUntouched(21));
    EXPECT_TRUE(ColumnUntouched(9));
}

TEST_F(Drawing8Bit, BytesWithoutGlyphTakeABlankCell) {
    const char text[] = {'\x80', '\x1F', 'A', '\0'};
    DrawText(0, 0, text);
    for (int x = 0; x < 12; ++x) EXPECT_TRUE(ColumnUntouched(x)) << x;
    EXPECT_FALSE(ColumnUntouched(12));
}

TEST_F(Drawing8Bit, DrawTextNStopsAtItsLength) {
    DrawTextN(0, 0, "ABC", 2);
    EXPECT_FALSE(ColumnUntouched(6));
    EXPECT_TRUE(ColumnUntouched(12));
}

// Glyph rows are written a word and a byte at a time: every glyph at every alignment of
// its first column must still show exactly its font bits and touch nothing around it.
TEST_F(Drawing8Bit, EveryGlyphAtEveryAlignmentShowsItsFontBits) {
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        for (int x = 1; x <= 4; ++x) {
            std::fill(FFrame.begin(), FFrame.end(), kUntouched);
            const char text[] = {static_cast<char>(c), '\0'};
            DrawText(static_cast<std::uint32_t>(x), 1, text);
            const std::uint8_t* glyph = Font5x8 + (c - kFirstGlyph) * kFontGlyphBytes;
            for (int r = 0; r < kGlyphHeight; ++r) {
                EXPECT_EQ(At(x - 1, 1 + r), kUntouched);
                EXPECT_EQ(At(x + kGlyphWidth, 1 + r), kUntouched);
                for (int k = 0; k < kGlyphWidth; ++k) {
                    const int bit = r * kGlyphWidth + k;
                    const bool set = glyph[bit / 8] & (0x80 >> (bit % 8));
                    ASSERT_EQ(At(x + k, 1 + r), set ? kInk : kPaper)
                        << "character " << c << " at x " << x << " row " << r;
                }
            }
            EXPECT_EQ(std::count(FFrame.begin(), FFrame.end(), kUntouched),
                      kWidth * kHeight - kGlyphWidth * kGlyphHeight);
        }
    }
}

TEST_F(Drawing8Bit, PixelAndRectangleRules) {
    DrawOps8Bit.SetPixel(kWidth, 0, 0x01);
    DrawOps8Bit.SetPixel(0, kHeight, 0x01);
    EXPECT_EQ(std::count(FFrame.begin(), FFrame.end(), 0x01), 0);
    DrawOps8Bit.SetPixel(kWidth - 1, kHeight - 1, 0x01);
    EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0x01);

    DrawOps8Bit.FillRect(3, 3, 0, 5, 0x02);
    EXPECT_EQ(std::count(FFrame.begin(), FFrame.end(), 0x02), 0);
    DrawOps8Bit.FillRect(3, 4, 2, 3, 0x02);
    EXPECT_EQ(std::count(FFrame.begin(), FFrame.end(), 0x02), 6);
    EXPECT_EQ(At(4, 6), 0x02);
    EXPECT_EQ(At(5, 6), kUntouched);

    const std::uint8_t source[] = {1, 2, 3, 4, 5, 6};
    DrawOps8Bit.Blit(10, 1, 3, 2, source);
    EXPECT_EQ(At(10, 1), 1);
    EXPECT_EQ(At(12, 1), 3);
    EXPECT_EQ(At(10, 2), 4);
    EXPECT_EQ(At(12, 2), 6);
}

TEST_F(Drawing8Bit, NoOpsDrawsNothing) {
    Current().Ops = nullptr;
    DrawText(0, 0, "AB");
    EXPECT_TRUE(ColumnUntouched(0));
}

TEST(Font, EveryCharacterHasItsOwnGlyphInsideTheCell) {
    std::set<std::array<std::uint8_t, kFontGlyphBytes>> glyphs;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        std::array<std::uint8_t, kFontGlyphBytes> glyph{};
        std::copy_n(Font5x8 + (c - kFirstGlyph) * kFontGlyphBytes, kFontGlyphBytes, glyph.begin());
        glyphs.insert(glyph);
        const bool blank = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, c == ' ') << "character 0x" << std::hex << c;
    }
    EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(kFontGlyphs));
}

}  // namespace
