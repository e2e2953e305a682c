#pragma once
#include <cstdint>
#include <string>

namespace quillmark {

// Eight upper-case hexadecimal digits, zero-padded: the way texts show an address.
std::string Hex8(std::uint32_t value);

}  // namespace quillmark
