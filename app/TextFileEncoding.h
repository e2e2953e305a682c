#pragma once
// Text files in the encodings the settings file may have: UTF-8 or UTF-16 with their
// byte-order mark, or the system's 8-bit encoding without one. A file without a mark whose
// bytes are no text of the system's encoding (written on another system, or read under a
// locale without an 8-bit encoding) is taken as Latin-1, so that a save keeps its bytes.
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

enum class TextFileEncoding {
    System8Bit,
    Latin1,
    Utf8WithMark,
    Utf16LittleEndianWithMark,
    Utf16BigEndianWithMark,
};

struct DecodedText {
    QString text;
    TextFileEncoding encoding = TextFileEncoding::System8Bit;
};

// Recognises the byte-order mark, if any, and decodes the rest of the bytes.
DecodedText DecodeTextFile(std::span<const std::uint8_t> bytes);

// The file's bytes: the byte-order mark of the encoding, if it has one, then the text.
std::vector<std::uint8_t> EncodeTextFile(const QString& text, TextFileEncoding encoding);
