#include "HelperRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quillmark {
namespace {

// A stream over bytes received, handing them out a few at a time as a pipe may.
class BytesStream : public ByteStream {
public:
    explicit BytesStream(std::string bytes) : FBytes(std::move(bytes)) {}
    std::size_t ReadSome(char* buffer, std::size_t size) override {
        const std::size_t taken = std::min({size, FBytes.size() - FAt, std::size_t{3}});
        FBytes.copy(buffer, taken, FAt);
        FAt += taken;
        return taken;
    }
    bool WriteAll(std::string_view) override { return false; }

private:
    std::string FBytes;
    std::size_t FAt = 0;
};

std::optional<Record> Read(std::string bytes, std::size_t maxLength) {
    BytesStream stream(std::move(bytes));
    return ReadRecord(stream, maxLength);
}

std::string Length(std::uint32_t length) {
    return std::string{static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 24)};
}

TEST(HelperRecords, FieldsComeBackAsTheyWereBuiltRecordAfterRecord) {
    const std::string block("\0\xFF\x80", 3);
    BytesStream stream(RecordBuilder(7)
                           .U8(0xFE)
                           .U32(0x89ABCDEF)
                           .I32(-2)
                           .Text("Gr\xC3\xBC\xC3\x9F"
                                 "e")
                           .Encoded() +
                       RecordBuilder(8).Block(block.data(), block.size()).Text("").Encoded());

    const auto first = ReadRecord(stream, kMaxPlainRecord);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Kind, 7);
    RecordParser fields(first->Body);
    EXPECT_EQ(fields.U8(), 0xFE);
    EXPECT_EQ(fields.U32(), 0x89ABCDEFu);
    EXPECT_EQ(fields.I32(), -2);
    EXPECT_EQ(fields.Text(),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_NO_THROW(fields.End());

    const auto second = ReadRecord(stream, kMaxPlainRecord);
    ASSERT_TRUE(second);
    RecordParser more(second->Body);
    EXPECT_EQ(more.Block(), block);
    EXPECT_EQ(more.Text(), "");
    EXPECT_FALSE(ReadRecord(stream, kMaxPlainRecord)) << "the stream has ended";
}

// What the other side sends never makes the reader take more than its bound.
TEST(HelperRecords, RecordsThatBreakTheFormatAreRefusedBeforeAnythingIsAllocated) {
    EXPECT_THROW(Read(Length(0), 64), MalformedRecord) << "no kind byte";
    EXPECT_THROW(Read(Length(65) + std::string(65, 'x'), 64), MalformedRecord);
    EXPECT_THROW(Read(Length(0xFFFFFFFF), kMaxPlainRecord), MalformedRecord) << "4 GB announced, nothing sent";
    EXPECT_TRUE(Read(Length(64) + std::string(64, 'x'), 64));

    // A text, block or number longer than what is left of the record.
    const auto parse = [](const std::string& body, int reads) {
        RecordParser fields(body);
        for (int i = 0; i < reads; ++i) fields.Block();
    };
    EXPECT_THROW(parse(Length(0xFFFFFFF0) + "abc", 1), MalformedRecord);
    EXPECT_THROW(parse(Length(4) + "abc", 1), MalformedRecord);
    EXPECT_THROW(parse(Length(3) + "abc" + "\x01", 2), MalformedRecord) << "a length cut short";
    EXPECT_THROW(RecordParser(std::string(3, '\0')).U32(), MalformedRecord);
    EXPECT_THROW(RecordParser("x").End(), MalformedRecord) << "fields left over";
}

// A stream that ends inside a record gives no record, as one that ends between records.
TEST(HelperRecords, StreamEndingInsideARecordGivesNone) {
    const std::string record = RecordBuilder(1).Text("done").Encoded();
    for (std::size_t cut = 0; cut < record.size(); ++cut) {
        BytesStream stream(record.substr(0, cut));
        EXPECT_FALSE(ReadRecord(stream, kMaxPlainRecord)) << cut;
    }
}

}  // namespace
}  // namespace quillmark
