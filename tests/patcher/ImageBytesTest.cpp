/*
 * Pins the CRC-32 to published check values and the little-endian and zero-terminated writers to
 * exact bytes, with 0xEE filler showing that neighbours stay untouched.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "Crc32.h"
#include "ImageBytes.h"

namespace quillmark {
namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Crc32, StandardCheckValues) {
    EXPECT_EQ(StreamCrc32(BytesOf("123456789")), 0xCBF43926u);
    EXPECT_EQ(StreamCrc32({}), 0u);
    EXPECT_EQ(StreamCrc32(BytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(ImageBytes, WriteLongLEStoresLeastSignificantFirstAtAnyOffset) {
    std::vector<std::uint8_t> buffer(7, 0xEE);
    // Offset 1 is not a multiple of four, so the write must not depend on alignment.
    WriteLongLE(buffer, 1, 0x0801A001);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xEE, 0x01, 0xA0, 0x01, 0x08, 0xEE, 0xEE}));
    EXPECT_EQ(ReadLongLE(buffer, 1), 0x0801A001u);
}

TEST(ImageBytes, WriteAnsiZAppendsOneZeroByte) {
    std::vector<std::uint8_t> buffer(8, 0xEE);
    WriteAnsiZ(buffer, 2, "FW");
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xEE, 0xEE, 'F', 'W', 0, 0xEE, 0xEE, 0xEE}));
    // Index 7 is the last byte: an empty text still needs room for its zero.
    WriteAnsiZ(buffer, 7, "");
    EXPECT_EQ(buffer[7], 0);
}

}  // namespace
}  // namespace quillmark
