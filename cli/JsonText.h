#pragma once
// The pieces of JSON text that info's "--format json" is made of.
#include <string>
#include <string_view>

namespace quillmark::cli {

// The text as a JSON string, quotes included; control characters escaped. Bytes that are
// not UTF-8 become U+FFFD, so the result is valid JSON whatever the text holds.
std::string JsonString(std::string_view text);

// The "file" member for a path: its name as the program's argument gave it, in UTF-8;
// where that cannot keep every byte, a "path_bytes" member beside it holds the bytes in
// hexadecimal.
std::string JsonPathFields(const std::string& path);

}  // namespace quillmark::cli
