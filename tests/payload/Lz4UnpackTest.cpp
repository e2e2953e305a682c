// The payload's LZ4 block unpacker against blocks made by the real LZ4 library, and
// against malformed blocks that must never make it write beyond its section.
#include "Lz4.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Compress(const Bytes& data, bool highCompression) {
  Bytes block(LZ4_compressBound(static_cast<int>(data.size())));
  static const char kNothing = 0;  // the library wants a valid pointer even for no input
  const auto* source = data.empty() ? &kNothing : reinterpret_cast<const char*>(data.data());
  auto* target = reinterpret_cast<char*>(block.data());
  const int size = static_cast<int>(data.size());
  const int capacity = static_cast<int>(block.size());
  const int written = highCompression ? LZ4_compress_HC(source, target, size, capacity, LZ4HC_CLEVEL_MAX)
                                      : LZ4_compress_default(source, target, size, capacity);
  block.resize(static_cast<std::size_t>(written));
  return block;
}

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 64;

struct Unpacked {
  Bytes output;  // the first `capacity` bytes of the destination
  std::uint32_t written;
  bool guardIntact;
};

// Unpacks into a destination of exactly `capacity` bytes followed by guard bytes.
// The block is copied into a buffer of its own exact size, so a sanitizer build
// catches any read past its end.
Unpacked Unpack(const Bytes& block, std::size_t capacity) {
  const Bytes source(block);
  Bytes destination(capacity + kGuardBytes, kGuard);
  const std::uint32_t written = Lz4Unpack(source.data(), static_cast<std::uint32_t>(source.size()), destination.data(),
                                          static_cast<std::uint32_t>(capacity));
  const bool guardIntact = std::all_of(destination.begin() + static_cast<std::ptrdiff_t>(capacity), destination.end(),
                                       [](std::uint8_t b) { return b == kGuard; });
  destination.resize(capacity);
  return {destination, written, guardIntact};
}

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Sample data: runs (overlapping matches), long literal stretches (extended
// lengths), repeated phrases and the empty input.
std::vector<Bytes> SampleData() {
  Bytes mixed = RandomBytes(700, 1);
  const Bytes run(1000, 0x00);
  mixed.insert(mixed.end(), run.begin(), run.end());
  const Bytes tail = RandomBytes(300, 2);
  mixed.insert(mixed.end(), tail.begin(), tail.end());

  Bytes phrases;
  for (int i = 0; i < 200; ++i) {
    const Bytes line = Text("menu entry " + std::to_string(i % 17) + " ~ right part\n");
    phrases.insert(phrases.end(), line.begin(), line.end());
  }
  Bytes pattern;
  for (int i = 0; i < 5000; ++i) pattern.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
  return {Bytes{}, Text("x"), Bytes(4096, 0xFF), RandomBytes(5000, 3), mixed, phrases, pattern};
}

TEST(Lz4Unpack, ReproducesLibraryOutputExactlyWithinTheSection) {
  for (const bool highCompression : {false, true}) {
    for (const Bytes& data : SampleData()) {
      SCOPED_TRACE(testing::Message() << "size " << data.size() << " hc " << highCompression);
      const Unpacked result = Unpack(Compress(data, highCompression), data.size());
      EXPECT_EQ(result.written, data.size());
      EXPECT_EQ(result.output, data);
      EXPECT_TRUE(result.guardIntact);
    }
  }
}

TEST(Lz4Unpack, HandWrittenSequences) {
  struct Case {
    const char* what;
    Bytes block;
    Bytes expected;
  };
  const Case cases[] = {
      // Token 0x16: one literal, match length 6 + 4; offset 1 repeats the previous byte.
      {"offset 1, length 10", {0x16, 'A', 0x01, 0x00}, Bytes(11, 'A')},
      {"overlapping match of a 3-byte period",
       {0x33, 'a', 'b', 'c', 0x03, 0x00},
       Text("abcabcabca")},
      {"ends after literals", {0x13, 'x', 0x01, 0x00, 0x20, 'y', 'z'}, Text("xxxxxxxxyz")},
      {"literal length extended by 255 and 3", [] {
         Bytes block{0xF0, 0xFF, 0x03};
         const Bytes literals(15 + 255 + 3, 'L');
         block.insert(block.end(), literals.begin(), literals.end());
         return block;
       }(),
       Bytes(15 + 255 + 3, 'L')},
      {"match length extended", {0x1F, 'z', 0x01, 0x00, 0x05}, Bytes(1 + 15 + 5 + 4, 'z')},
      {"only a token", {0x00}, Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Unpacked result = Unpack(c.block, c.expected.size());
    EXPECT_EQ(result.written, c.expected.size());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_TRUE(result.guardIntact);
  }
}

// A malformed block stops at the first sequence that would read past the block,
// write past the section or copy from before it; what was produced is intact.
TEST(Lz4Unpack, MalformedBlocksStayInsideTheirBounds) {
  struct Case {
    const char* what;
    Bytes block;
    std::size_t capacity;
    Bytes expectedPrefix;
  };
  const Case cases[] = {
      {"literal run longer than the block", {0x50, 'a', 'b'}, 16, {}},
      {"literal length extension runs off the block", {0xF0, 0xFF, 0xFF}, 1024, {}},
      {"literals beyond the section", {0x50, 'a', 'b', 'c', 'd', 'e'}, 3, {}},
      {"match beyond the section", {0x1F, 'q', 0x01, 0x00, 0xFF, 0x10}, 40, Text("q")},
      {"match of four where two bytes are left", {0x10, 'q', 0x01, 0x00}, 3, Text("q")},
      {"match length extension runs off the block", {0x1F, 'q', 0x01, 0x00, 0xFF}, 4096, Text("q")},
      {"offset 0", {0x11, 'q', 0x00, 0x00}, 16, Text("q")},
      {"offset before the section", {0x21, 'q', 'r', 0x03, 0x00}, 16, Text("qr")},
      {"offset cut short", {0x10, 'q', 0x01}, 16, Text("q")},
      {"huge extended length", [] {
         Bytes block{0xF0};
         block.insert(block.end(), 20000, 0xFF);
         return block;
       }(),
       64, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Unpacked result = Unpack(c.block, c.capacity);
    EXPECT_TRUE(result.guardIntact);
    EXPECT_LE(result.written, c.capacity);
    EXPECT_EQ(Bytes(result.output.begin(), result.output.begin() + result.written), c.expectedPrefix);
  }
}

TEST(Lz4Unpack, LibraryBlockIntoATooSmallSectionFillsAtMostTheSection) {
  const Bytes data = SampleData()[4];
  const Bytes block = Compress(data, false);
  for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, data.size() / 2, data.size() - 1}) {
    SCOPED_TRACE(capacity);
    const Unpacked result = Unpack(block, capacity);
    EXPECT_TRUE(result.guardIntact);
    ASSERT_LE(result.written, capacity);
    EXPECT_TRUE(std::equal(result.output.begin(), result.output.begin() + result.written, data.begin()));
  }
}

}  // namespace
