#pragma once
// The formatting of the stock print routine: printf conventions for %u, %d, %x, %X, %s,
// %c and %%, with an optional 0 flag and field width (%02X, %08X, %04u ...).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillmark::sim {

using NextArgument = std::function<std::uint32_t()>;
using ReadString = std::function<std::string(std::uint32_t address)>;

std::string FormatStock(std::string_view format, const NextArgument& next_argument, const ReadString& read_string);

}  // namespace quillmark::sim
