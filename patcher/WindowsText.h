#pragma once
// Windows only: texts between a code page and the UTF-16 of the system's W functions, and
// the system's own description of an error code.
#include <string>
#include <string_view>

namespace quillmark::windows {

constexpr unsigned kUtf8CodePage = 65001;  // CP_UTF8

// Bytes that are no character of the code page become U+FFFD (in UTF-8) or the code
// page's own choice.
std::wstring WideFromCodePage(std::string_view text, unsigned codePage);
// In UTF-8 a lone surrogate becomes U+FFFD; in another code page a character it lacks
// becomes "?", never a look-alike.
std::string CodePageFromWide(std::wstring_view wide, unsigned codePage);

inline std::wstring WideFromUtf8(std::string_view utf8) { return WideFromCodePage(utf8, kUtf8CodePage); }
inline std::string Utf8FromWide(std::wstring_view wide) { return CodePageFromWide(wide, kUtf8CodePage); }

// The system's message for an error code (as GetLastError gives it), without its line end.
std::string SystemMessage(unsigned long code);

}  // namespace quillmark::windows
