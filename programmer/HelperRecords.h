#pragma once
// The records that pass between the program and its programmer helper over a byte stream.
// A record is its length (4 bytes, little-endian, counting what follows), one kind byte and
// the kind's fields: 32-bit numbers little-endian, texts and byte blocks as a 4-byte length
// and that many bytes. A reader states the largest record it takes, so that nothing the
// other side sends makes it allocate more.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmark {

// Both ends of the stream between the program and its helper.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads what has arrived, at least one byte, at most `size`; 0 once the other side is
    // gone.
    virtual std::size_t ReadSome(char* buffer, std::size_t size) = 0;
    // False when the other side is gone.
    virtual bool WriteAll(std::string_view bytes) = 0;
};

// The stream to a helper program, which can be told to stop.
class HelperConnection : public ByteStream {
public:
    // Ends the stream and the helper behind it; does nothing the second time.
    virtual void Stop() = 0;
};

// A record that breaks the format: a length of 0 or past the reader's bound, or fields
// that do not fit the record.
class MalformedRecord : public std::runtime_error {
public:
    MalformedRecord() : std::runtime_error("malformed record") {}
};

// The largest record that holds no block of memory: texts, numbers, a probe record.
inline constexpr std::size_t kMaxPlainRecord = 1024 * 1024;
// The longest message text of the library that is passed on; the rest is cut off.
inline constexpr std::size_t kMaxLibraryText = 64 * 1024;
// The largest block of target memory that one call moves.
inline constexpr std::size_t kMaxMemoryBlock = 64 * 1024 * 1024;

class RecordBuilder {
public:
    explicit RecordBuilder(std::uint8_t kind);
    RecordBuilder& U8(std::uint8_t value);
    RecordBuilder& U32(std::uint32_t value);
    RecordBuilder& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    RecordBuilder& Text(std::string_view text) { return Block(text.data(), text.size()); }
    RecordBuilder& Block(const void* data, std::size_t size);
    // The whole record, its length in front.
    std::string Encoded() const;

private:
    std::string FBody;
};

// Reads the fields of one record's body in order; every read past its end, and a text or
// block longer than what is left, raises MalformedRecord.
class RecordParser {
public:
    explicit RecordParser(std::string_view body) : FRest(body) {}
    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::string Text() { return std::string(Block()); }
    std::string_view Block();
    // Raises MalformedRecord when fields are left over.
    void End() const;

private:
    std::string_view Take(std::size_t size);
    std::string_view FRest;
};

struct Record {
    std::uint8_t Kind;
    std::string Body;  // the fields after the kind byte
};

// The next record of the stream; none when the stream ends before or inside it. Raises
// MalformedRecord for a length of 0 or above `maxLength`.
std::optional<Record> ReadRecord(ByteStream& stream, std::size_t maxLength);

}  // namespace quillmark
