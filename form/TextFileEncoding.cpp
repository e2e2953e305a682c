#include "TextFileEncoding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "SystemEncoding.h"
#include "Unicode.h"
#include "Windows1252.h"

namespace quillmark {
namespace {

constexpr std::uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr std::uint8_t kUtf16LeMark[] = {0xFF, 0xFE};
constexpr std::uint8_t kUtf16BeMark[] = {0xFE, 0xFF};

struct MarkedEncoding {
    TextFileEncoding encoding;
    std::span<const std::uint8_t> mark;
};

// Decoding and encoding share this table, so a mark is recognised and written from the same entry.
// The spans point at the arrays above, which last as long as the program.
constexpr std::array kMarkedEncodings = {
    MarkedEncoding{TextFileEncoding::Utf8WithMark, kUtf8Mark},
    MarkedEncoding{TextFileEncoding::Utf16LittleEndianWithMark, kUtf16LeMark},
    MarkedEncoding{TextFileEncoding::Utf16BigEndianWithMark, kUtf16BeMark},
};

using Bytes = std::vector<std::uint8_t>;

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

std::string_view Chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::u16string units;
    // Two bytes make one unit: U+0041 is 41 00 in little-endian order and 00 41 in big-endian
    // order. The units are collected before converting, since a surrogate pair spans two of them.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]);
    // A cut-off last unit is no character.
    if (bytes.size() % 2 != 0) units += u'\uFFFD';
    return Utf8FromUtf16(units);
}

void AppendUtf16(const std::string& text, bool bigEndian, Bytes& bytes) {
    for (const char16_t unit : Utf16FromUtf8(text)) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
}

// Windows-1252 as the code page converts it: the five unassigned bytes stand for the
// control characters of the same number, so every byte has a character and back.
std::string DecodeWindows1252(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        const char32_t character = Windows1252Character(byte);
        // A 0 for a byte other than 0 means an unassigned one: byte 0x81 becomes U+0081, while
        // byte 0 stays character 0.
        AppendUtf8(character != 0 || byte == 0 ? character : byte, text);
    }
    return text;
}

// Undoes DecodeWindows1252, also for the unassigned bytes: U+0081 goes back to 0x81. A single
// character without a byte gives up the whole text, so the caller gets no partial result.
std::optional<Bytes> EncodeWindows1252(std::string_view text) {
    Bytes bytes;
    for (std::size_t index = 0; index < text.size();) {
        const char32_t character = NextUtf8CodePoint(text, index);
        if (const auto byte = ToWindows1252(character))
            bytes.push_back(static_cast<std::uint8_t>(*byte));
        else if (character >= 0x80 && character < 0xA0 && Windows1252Character(character) == 0)
            bytes.push_back(static_cast<std::uint8_t>(character));
        else
            return std::nullopt;
    }
    return bytes;
}

// The text in the system's encoding, when that holds every character of it.
std::optional<Bytes> EncodeSystem8Bit(const std::string& text) {
    const std::string text8 = ToSystemEncoding(text);
    // A character the encoding lacks does not survive the way there and back, so comparing the two
    // texts finds it.
    if (FromSystemEncoding(text8) != text) return std::nullopt;
    return Bytes(text8.begin(), text8.end());
}

Bytes WithMark(TextFileEncoding encoding, const std::string& text) {
    // The encoding must be one of the table's, as the entry found is used at once; EncodeTextFile
    // handles the two unmarked ones itself.
    const auto marked = std::find_if(kMarkedEncodings.begin(), kMarkedEncodings.end(),
                                     [&](const MarkedEncoding& entry) { return entry.encoding == encoding; });
    Bytes bytes(marked->mark.begin(), marked->mark.end());
    if (encoding == TextFileEncoding::Utf8WithMark)
        bytes.insert(bytes.end(), text.begin(), text.end());
    else
        AppendUtf16(text, encoding == TextFileEncoding::Utf16BigEndianWithMark, bytes);
    return bytes;
}

std::string DecodeUtf8(std::string_view bytes) {
    std::string text;
    // The loop has no step of its own; NextUtf8CodePoint moves the index past what it read.
    for (std::size_t index = 0; index < bytes.size();) AppendUtf8(NextUtf8CodePoint(bytes, index), text);
    return text;
}

}  // namespace

DecodedText DecodeTextFile(std::span<const std::uint8_t> bytes) {
    for (const MarkedEncoding& marked : kMarkedEncodings) {
        if (!StartsWith(bytes, marked.mark)) continue;
        // The mark is taken off here; a second one would be part of the text.
        const auto body = bytes.subspan(marked.mark.size());
        if (marked.encoding == TextFileEncoding::Utf8WithMark) return {DecodeUtf8(Chars(body)), marked.encoding};
        return {DecodeUtf16(body, marked.encoding == TextFileEncoding::Utf16BigEndianWithMark), marked.encoding};
    }
    std::string text = FromSystemEncoding(Chars(bytes));
    // Bytes that are no text of the system encoding would be written back as other bytes.
    const auto again = EncodeSystem8Bit(text);
    if (!again || !std::equal(again->begin(), again->end(), bytes.begin(), bytes.end()))
        return {DecodeWindows1252(bytes), TextFileEncoding::Windows1252};
    return {std::move(text), TextFileEncoding::System8Bit};
}

Bytes EncodeTextFile(const std::string& text, TextFileEncoding encoding) {
    std::optional<Bytes> bytes;
    if (encoding == TextFileEncoding::System8Bit)
        bytes = EncodeSystem8Bit(text);
    else if (encoding == TextFileEncoding::Windows1252)
        bytes = EncodeWindows1252(text);
    else
        return WithMark(encoding, text);
    // A Windows-1252 file given a Cyrillic letter, for instance, comes out as EF BB BF and UTF-8,
    // and the next decoding knows it by that mark.
    return bytes ? std::move(*bytes) : WithMark(TextFileEncoding::Utf8WithMark, text);
}

}  // namespace quillmark
