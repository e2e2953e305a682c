#pragma once
// Windows-1252, the code page of the program's Windows users, one character at a time.
#include <optional>

namespace quillmark {

// The character of a byte (0 for the five bytes the code page leaves unassigned), and the
// byte of a character the code page holds.
char32_t Windows1252Character(unsigned char byte);
std::optional<char> ToWindows1252(char32_t codePoint);

}  // namespace quillmark
