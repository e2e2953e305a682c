#pragma once
// Text files in the encodings the settings file may have: UTF-8 or UTF-16 with their
// byte-order mark, or the system's 8-bit encoding without one. A file without a mark whose
// bytes are no text of the system's encoding (written on another system, or read under a
// locale without an 8-bit encoding) is taken as Windows-1252, the code page the program's
// Windows users have, in which every byte stands for a character, so that a save keeps
// its bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

enum class TextFileEncoding {
    System8Bit,
    Windows1252,
    Utf8WithMark,
    Utf16LittleEndianWithMark,
    Utf16BigEndianWithMark,
};

struct DecodedText {
    std::string text;  // UTF-8
    TextFileEncoding encoding = TextFileEncoding::System8Bit;
};

// Recognises the byte-order mark, if any, and decodes the rest of the bytes.
DecodedText DecodeTextFile(std::span<const std::uint8_t> bytes);

// The file's bytes: the byte-order mark of the encoding, if it has one, then the text. A
// text that an 8-bit encoding cannot hold whole is written as UTF-8 with its mark
// instead: no character is ever lost on the way to the file.
std::vector<std::uint8_t> EncodeTextFile(const std::string& text, TextFileEncoding encoding);

}  // namespace quillmark
