// The platform-neutral part of the 8-bit encodings: firmware names in Windows-1252.
#include "SystemEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "Unicode.h"

namespace quillmark {
namespace {

// Windows-1252 bytes 0x80-0x9F by code point; 0 marks the five unassigned bytes. Bytes
// 0xA0-0xFF are the code points U+00A0-U+00FF.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
    const bool multiByte = SystemEncodingIsMultiByte();
    NameBytes name{{}, std::nullopt, multiByte ? std::string("Windows-1252") : SystemEncodingName()};
    for (std::size_t index = 0; index < utf8.size();) {
        const std::size_t start = index;
        const char32_t codePoint = NextUtf8CodePoint(utf8, index);
        const std::string_view character = utf8.substr(start, index - start);
        std::optional<char> byte;
        if (multiByte) {
            byte = ToWindows1252(codePoint);
        } else if (const std::string converted = ToSystemEncoding(character);
                   converted.size() == 1 && FromSystemEncoding(converted) == character) {
            // Only a byte that reads back as the same character: no "?" and no look-alike.
            byte = converted[0];
        }
        if (byte) {
            name.text8 += *byte;
        } else if (!name.refused) {
            name.refused = codePoint == U'\uFFFD' ? std::string("\xEF\xBF\xBD") : std::string(character);
        }
    }
    return name;
}

}  // namespace quillmark
