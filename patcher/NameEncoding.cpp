#include "NameEncoding.h"

#include "SystemEncoding.h"
#include "Unicode.h"
#include "Windows1252.h"

namespace quillmark {

NameBytes ToNameEncoding(std::string_view utf8) {
    const bool multiByte = SystemEncodingIsMultiByte();
    NameBytes name{{}, std::nullopt, multiByte ? std::string("Windows-1252") : SystemEncodingName()};
    for (std::size_t index = 0; index < utf8.size();) {
        const std::size_t start = index;
        const char32_t codePoint = NextUtf8CodePoint(utf8, index);
        const std::string_view character = utf8.substr(start, index - start);
        std::optional<char> byte;
        if (multiByte) {
            byte = ToWindows1252(codePoint);
        } else if (const std::string converted = ToSystemEncoding(character);
                   converted.size() == 1 && FromSystemEncoding(converted) == character) {
            // Only a byte that reads back as the same character: no "?" and no look-alike.
            byte = converted[0];
        }
        if (byte) {
            name.text8 += *byte;
        } else if (!name.refused) {
            name.refused = codePoint == U'\uFFFD' ? std::string("\xEF\xBF\xBD") : std::string(character);
        }
    }
    return name;
}

}  // namespace quillmark
