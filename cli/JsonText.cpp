/*
 * Builds JSON text one UTF-8 sequence at a time: a helper measures the sequence at the front, and
 * the string builder copies it, escapes it or replaces one bad byte before moving on. Paths are
 * converted to UTF-8 first and then go through the same builder. No state is kept between calls.
 */
#include "JsonText.h"

#include <cstdint>
#include <cstdio>

#include "ProcessText.h"

namespace quillmark::cli {
namespace {

// The length of the well-formed UTF-8 sequence at the start of the text, or 0 when it
// starts with a byte that begins none (a stray continuation, an overlong form, a
// surrogate, a value past U+10FFFF or a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Reads without a size check, so the text must not be empty; the loop in JsonString guarantees
    // that.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = value << 6 | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return overlong || surrogate || value > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const char c = text[0];
        const std::size_t length = Utf8SequenceLength(text);
        // Only one byte is dropped, so a cut E2 82 at the end becomes two replacements.
        if (length == 0) {
            json += "\\uFFFD";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return json + '"';
}

std::string JsonPathFields(const std::string& path) {
    const PathText name = PathAsUtf8(path);
    std::string fields = "\"file\": " + JsonString(name.Utf8);
    if (!name.Lossless) {
        fields += ",\n  \"path_bytes\": \"";
        for (const char byte : path) {
            char digits[3];
            // The step through uint8_t stops sign extension: a signed char E9 would otherwise
            // print as ffffffe9 and be cut to ff.
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
            fields += digits;
        }
        fields += '"';
    }
    return fields;
}

}  // namespace quillmark::cli
