#include "Lz4.h"

#include "CopyForward.h"

namespace {

constexpr uint32_t kExtendedLength = 15;
constexpr uint32_t kMinimumMatch = 4;

class BlockReader {
 public:
  BlockReader(const uint8_t* begin, uint32_t size) : position_(begin), end_(begin + size) {}

  bool AtEnd() const { return position_ == end_; }
  uint32_t Remaining() const { return static_cast<uint32_t>(end_ - position_); }
  const uint8_t* Take(uint32_t count) {
    const uint8_t* taken = position_;
    position_ += count;
    return taken;
  }

  // A length from a token nibble, extended by following bytes while they are 255.
  // Fails when the block ends inside the extension or the length exceeds `limit`.
  bool ReadLength(uint32_t nibble, uint32_t limit, uint32_t& length) {
    length = nibble;
    if (nibble == kExtendedLength) {
      uint8_t byte;
      do {
        if (AtEnd()) return false;
        byte = *position_++;
        length += byte;
        if (length > limit) return false;
      } while (byte == 255);
    }
    return length <= limit;
  }

 private:
  const uint8_t* position_;
  const uint8_t* end_;
};

}  // namespace

uint32_t Lz4Unpack(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t capacity) {
  BlockReader block(source, sourceSize);
  uint32_t written = 0;
  while (!block.AtEnd()) {
    const uint32_t token = *block.Take(1);

    uint32_t literals;
    if (!block.ReadLength(token >> 4, capacity - written, literals) || literals > block.Remaining()) break;
    CopyForward(destination + written, block.Take(literals), literals);
    written += literals;
    if (block.AtEnd()) break;  // the last sequence may hold only literals

    if (block.Remaining() < 2) break;
    const uint8_t* offsetBytes = block.Take(2);
    const uint32_t offset = offsetBytes[0] | static_cast<uint32_t>(offsetBytes[1]) << 8;
    if (offset == 0 || offset > written) break;

    uint32_t match;
    if (capacity - written < kMinimumMatch) break;
    if (!block.ReadLength(token & 0x0F, capacity - written - kMinimumMatch, match)) break;
    match += kMinimumMatch;
    CopyForward(destination + written, destination + written - offset, match);
    written += match;
  }
  return written;
}
