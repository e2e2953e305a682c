#pragma once
// The pieces of JSON text that info's "--format json" is made of.
#include <string>
#include <string_view>

namespace quillmark::cli {

// The text as a JSON string, quotes included; control characters escaped.
std::string JsonString(std::string_view text);

}  // namespace quillmark::cli
