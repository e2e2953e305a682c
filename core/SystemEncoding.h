#pragma once
// Conversion between our UTF-8 texts and the system's 8-bit encoding: the ANSI code page
// on Windows, the LC_CTYPE encoding of the user's locale elsewhere. ASCII passes byte for
// byte either way.
#include <string>
#include <string_view>

namespace quillmark {

// A character the system encoding cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string ToSystemEncoding(std::string_view utf8);

// A byte that is no character of the system encoding becomes U+FFFD.
std::string FromSystemEncoding(std::string_view text8);

// True when the system's encoding may take more than one byte for a character (UTF-8, or
// a double-byte code page).
bool SystemEncodingIsMultiByte();

// The system's 8-bit encoding by name, for messages: "ANSI_X3.4-1968", "code page 1252".
std::string SystemEncodingName();

}  // namespace quillmark
