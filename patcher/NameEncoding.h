#pragma once
// A firmware name as the device stores it, one byte per character: in the system's
// encoding where that is a single-byte one, in Windows-1252 where it is multi-byte.
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// `refused` holds the first character (UTF-8) that the encoding, named in `encoding`,
// cannot hold.
struct NameBytes {
    std::string text8;
    std::optional<std::string> refused;
    std::string encoding;
};
NameBytes ToNameEncoding(std::string_view utf8);

}  // namespace quillmark
