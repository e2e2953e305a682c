/*
 * Converts between a text file's bytes and its text, handing the encoding out with the text so
 * that a later write can restore the same form. Decoding tries the byte-order marks first, then
 * the system's 8-bit encoding, and falls back to Latin-1, where each byte is one character. Both
 * directions use one table, so the mark recognised on reading is the one put back on writing.
 */
#include "TextFileEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <string>

#include "SystemEncoding.h"

namespace {

struct MarkedEncoding {
    TextFileEncoding encoding;
    std::span<const std::uint8_t> mark;
    QStringConverter::Encoding converter;
};

constexpr std::uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr std::uint8_t kUtf16LeMark[] = {0xFF, 0xFE};
constexpr std::uint8_t kUtf16BeMark[] = {0xFE, 0xFF};

// No mark is the beginning of another, so the order of the rows does not matter.
constexpr std::array kMarkedEncodings = {
    MarkedEncoding{TextFileEncoding::Utf8WithMark, kUtf8Mark, QStringConverter::Utf8},
    MarkedEncoding{TextFileEncoding::Utf16LittleEndianWithMark, kUtf16LeMark, QStringConverter::Utf16LE},
    MarkedEncoding{TextFileEncoding::Utf16BigEndianWithMark, kUtf16BeMark, QStringConverter::Utf16BE},
};

QByteArrayView View(std::span<const std::uint8_t> bytes) {
    return QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> mark) {
    // The size comes first: std::equal would read past the end of a file shorter than the mark.
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

DecodedText DecodeTextFile(std::span<const std::uint8_t> bytes) {
    for (const MarkedEncoding& marked : kMarkedEncodings) {
        if (!StartsWith(bytes, marked.mark)) continue;
        // The mark is taken off here; a second one would be part of the text.
        QStringDecoder decoder(marked.converter,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return {decoder(View(bytes.subspan(marked.mark.size()))), marked.encoding};
    }
    const std::string_view text8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const QString text = QString::fromStdString(quillmark::FromSystemEncoding(text8));
    // Bytes that are no text of the system encoding would be written back as other bytes.
    const auto again = EncodeTextFile(text, TextFileEncoding::System8Bit);
    // This form of std::equal compares the lengths too, so a result that is merely longer or
    // shorter also counts as different.
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()))
        return {QString::fromLatin1(text8.data(), qsizetype(text8.size())), TextFileEncoding::Latin1};
    return {text, TextFileEncoding::System8Bit};
}

std::vector<std::uint8_t> EncodeTextFile(const QString& text, TextFileEncoding encoding) {
    for (const MarkedEncoding& marked : kMarkedEncodings) {
        if (marked.encoding != encoding) continue;
        // Without the WriteBom flag the encoder adds no mark of its own; the table's mark is the
        // only one.
        QStringEncoder encoder(marked.converter, QStringConverter::Flag::Stateless);
        const QByteArray body = encoder(text);
        std::vector<std::uint8_t> bytes(marked.mark.begin(), marked.mark.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    if (encoding == TextFileEncoding::Latin1) {
        // Text that was decoded as Latin-1 has no character above U+00FF and so returns to the
        // same bytes.
        const QByteArray text8 = text.toLatin1();
        return std::vector<std::uint8_t>(text8.begin(), text8.end());
    }
    const std::string text8 = quillmark::ToSystemEncoding(text.toStdString());
    return std::vector<std::uint8_t>(text8.begin(), text8.end());
}
