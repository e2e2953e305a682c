#pragma once
// Conversion between the UTF-8 of our texts, the UTF-16 of edit controls and of UTF-16
// files, and the platform's wide text (UTF-16 on Windows, UTF-32 elsewhere). A lone
// surrogate, and the first byte of a malformed, over-long or surrogate UTF-8 sequence,
// become U+FFFD.
#include <string>
#include <string_view>

namespace quillmark {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// UTF-16 surrogates: the high one comes first in a pair, the low one second.
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `index` of a UTF-8 text, moving `index` past it (past its first
// byte only when it is malformed).
char32_t NextUtf8CodePoint(std::string_view utf8, std::size_t& index);
void AppendUtf8(char32_t codePoint, std::string& utf8);

}  // namespace quillmark
