#pragma once
// Windows only: texts between a code page and the UTF-16 of the system's W functions, and
// the system's own description of an error code.
#include <string>
#include <string_view>

namespace quillmark::windows {

// Texts in UTF-8 go through Unicode.h; these are for the other code pages. Bytes that are
// no character of the code page become the code page's own choice.
std::wstring WideFromCodePage(std::string_view text, unsigned codePage);
// A character the code page lacks becomes "?", never a look-alike.
std::string CodePageFromWide(std::wstring_view wide, unsigned codePage);
// Whether the code page (CP_ACP: the system's) is UTF-8 or UTF-7, which hold every character.
bool IsUnicodeCodePage(unsigned codePage);

// The system's message for an error code (as GetLastError gives it), without its line end.
std::string SystemMessage(unsigned long code);

}  // namespace quillmark::windows
