#include "StockPrintf.h"

#include <cctype>
#include <cstdio>

namespace quillmark::sim {

namespace {

// Text that already fills the width is returned whole, never cut. Left alignment wins over zeros,
// and zeros go between the minus sign and the digits: "-5" at width 4 becomes "-005".
std::string Pad(std::string text, unsigned width, bool zeros, bool left) {
    if (text.size() >= width) return text;
    const std::size_t fill = width - text.size();
    if (left) return text + std::string(fill, ' ');
    if (zeros && !text.empty() && text[0] == '-') return "-" + std::string(fill, '0') + text.substr(1);
    return std::string(fill, zeros ? '0' : ' ') + text;
}

std::string Convert(char conversion, std::uint32_t value, const ReadString& read_string) {
    char digits[16];
    switch (conversion) {
        case 'u':
            std::snprintf(digits, sizeof digits, "%u", value);
            return digits;
        case 'd':
        case 'i':
            std::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(value));
            return digits;
        case 'x':
            std::snprintf(digits, sizeof digits, "%x", value);
            return digits;
        case 'X':
            std::snprintf(digits, sizeof digits, "%X", value);
            return digits;
        case 'c':
            return std::string(1, static_cast<char>(value));
        case 's':
            return read_string(value);
        default:
            return {};
    }
}

}  // namespace

std::string FormatStock(std::string_view format, const NextArgument& next_argument, const ReadString& read_string) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const std::size_t start = i++;
        bool zeros = false, left = false;
        for (; i < format.size() && (format[i] == '0' || format[i] == '-'); ++i)
            (format[i] == '0' ? zeros : left) = true;
        unsigned width = 0;
        for (; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i)
            width = width * 10 + (format[i] - '0');
        if (i >= format.size()) {
            out += format.substr(start);
            break;
        }
        const char conversion = format[i];
        if (conversion == '%') {
            out += '%';
        } else if (std::string_view("udixXcs").find(conversion) != std::string_view::npos) {
            const bool numeric = conversion != 's' && conversion != 'c';
            out += Pad(Convert(conversion, next_argument(), read_string), width, zeros && numeric, left);
        } else {
            out += format.substr(start, i - start + 1);  // unknown directive: kept as written
        }
    }
    return out;
}

}  // namespace quillmark::sim
