#include "HelperRecords.h"

#include <array>

namespace quillmark {
namespace {

constexpr std::size_t kLengthSize = 4;

void AppendU32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t DecodeU32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kLengthSize; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return value;
}

// Fills `buffer` from the stream; false when it ends first.
bool ReadExactly(ByteStream& stream, char* buffer, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
        const std::size_t read = stream.ReadSome(buffer + got, size - got);
        if (read == 0) return false;
        got += read;
    }
    return true;
}

}  // namespace

RecordBuilder::RecordBuilder(std::uint8_t kind) { FBody += static_cast<char>(kind); }

RecordBuilder& RecordBuilder::U8(std::uint8_t value) {
    FBody += static_cast<char>(value);
    return *this;
}

RecordBuilder& RecordBuilder::U32(std::uint32_t value) {
    AppendU32(FBody, value);
    return *this;
}

RecordBuilder& RecordBuilder::Block(const void* data, std::size_t size) {
    AppendU32(FBody, static_cast<std::uint32_t>(size));
    FBody.append(static_cast<const char*>(data), size);
    return *this;
}

std::string RecordBuilder::Encoded() const {
    std::string record;
    record.reserve(kLengthSize + FBody.size());
    AppendU32(record, static_cast<std::uint32_t>(FBody.size()));
    return record + FBody;
}

std::string_view RecordParser::Take(std::size_t size) {
    if (size > FRest.size()) throw MalformedRecord();
    const std::string_view taken = FRest.substr(0, size);
    FRest.remove_prefix(size);
    return taken;
}

std::uint8_t RecordParser::U8() { return static_cast<std::uint8_t>(Take(1)[0]); }

std::uint32_t RecordParser::U32() { return DecodeU32(Take(kLengthSize)); }

std::string_view RecordParser::Block() { return Take(U32()); }

void RecordParser::End() const {
    if (!FRest.empty()) throw MalformedRecord();
}

std::optional<Record> ReadRecord(ByteStream& stream, std::size_t maxLength) {
    std::array<char, kLengthSize> length{};
    if (!ReadExactly(stream, length.data(), length.size())) return std::nullopt;
    const std::uint32_t size = DecodeU32(std::string_view(length.data(), length.size()));
    if (size == 0 || size > maxLength) throw MalformedRecord();
    std::string bytes(size, '\0');
    if (!ReadExactly(stream, bytes.data(), bytes.size())) return std::nullopt;
    return Record{static_cast<std::uint8_t>(bytes[0]), bytes.substr(1)};
}

}  // namespace quillmark
