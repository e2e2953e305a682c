#include "Unicode.h"

namespace quillmark {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

}  // namespace

char32_t NextUtf8CodePoint(std::string_view utf8, std::size_t& index) {
    const auto lead = static_cast<unsigned char>(utf8[index++]);
    if (lead < 0x80) return lead;
    const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0) return kReplacement;
    char32_t codePoint = lead & (0x7F >> length);
    std::size_t next = index;
    for (std::size_t i = 1; i < length; ++i, ++next) {
        if (next >= utf8.size() || (static_cast<unsigned char>(utf8[next]) & 0xC0) != 0x80) return kReplacement;
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[next]) & 0x3F);
    }
    // Over-long forms, surrogates and values beyond Unicode are no characters.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || IsSurrogate(codePoint)) return kReplacement;
    index = next;
    return codePoint;
}

void AppendUtf8(char32_t c, std::string& utf8) {
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string utf16;
    utf16.reserve(utf8.size());
    for (std::size_t index = 0; index < utf8.size();) {
        const char32_t c = NextUtf8CodePoint(utf8, index);
        if (c < 0x10000) {
            utf16 += static_cast<char16_t>(c);
        } else {
            utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return utf16;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    std::string utf8;
    utf8.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t c = utf16[i];
        if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00), utf8);
        } else {
            AppendUtf8(c, utf8);  // a lone surrogate becomes U+FFFD
        }
    }
    return utf8;
}

// Where wchar_t has 16 bits it holds UTF-16, else whole code points.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == sizeof(char16_t);

std::wstring WideFromUtf8(std::string_view utf8) {
    if constexpr (kWideIsUtf16) {
        const std::u16string utf16 = Utf16FromUtf8(utf8);
        return std::wstring(utf16.begin(), utf16.end());
    } else {
        std::wstring wide;
        wide.reserve(utf8.size());
        for (std::size_t index = 0; index < utf8.size();) wide += static_cast<wchar_t>(NextUtf8CodePoint(utf8, index));
        return wide;
    }
}

std::string Utf8FromWide(std::wstring_view wide) {
    if constexpr (kWideIsUtf16) {
        return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
    } else {
        std::string utf8;
        utf8.reserve(wide.size());
        for (const wchar_t c : wide) AppendUtf8(static_cast<char32_t>(c), utf8);
        return utf8;
    }
}

}  // namespace quillmark
