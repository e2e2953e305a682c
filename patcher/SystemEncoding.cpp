// The platform-neutral part of the 8-bit encodings: firmware names in Windows-1252.
#include "SystemEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillmark {
namespace {

// Windows-1252 bytes 0x80-0x9F by code point; 0 marks the five unassigned bytes. Bytes
// 0xA0-0xFF are the code points U+00A0-U+00FF.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code point of the UTF-8 sequence at the start of the text and its length in bytes;
// a malformed sequence gives U+FFFD for its first byte.
std::pair<char32_t, std::size_t> NextCodePoint(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size()) return {U'\uFFFD', 1};
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {U'\uFFFD', 1};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, length};
}

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

std::optional<char> ToWindows1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
    const auto found = std::find(kWindows1252High.begin(), kWindows1252High.end(), codePoint);
    if (found == kWindows1252High.end()) return std::nullopt;
    return static_cast<char>(0x80 + (found - kWindows1252High.begin()));
}

NameBytes ToNameEncoding(std::string_view utf8) {
    if (!SystemEncodingIsMultiByte()) return {ToSystemEncoding(utf8), std::nullopt};
    NameBytes name;
    while (!utf8.empty()) {
        const auto [codePoint, length] = NextCodePoint(utf8);
        if (const auto byte = ToWindows1252(codePoint)) {
            name.text8 += *byte;
        } else if (!name.refused) {
            name.refused = codePoint == U'\uFFFD' ? std::string("\xEF\xBF\xBD") : std::string(utf8.substr(0, length));
        }
        utf8.remove_prefix(length);
    }
    return name;
}

}  // namespace quillmark
