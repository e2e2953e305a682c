#include "FirmwareWarnings.h"

#include <optional>

#include "FieldParsers.h"
#include "HexText.h"
#include "SystemEncoding.h"
#include "Unicode.h"
#include "Windows1252.h"

namespace quillmark {
namespace {

// The core takes a vector table only at a multiple of the table's size rounded up to a
// power of two; this chip's table has 16 + 150 entries of 4 bytes, so 1024.
constexpr std::uint32_t kVectorTableAlignment = 1024;

// The menu's font has glyphs for 0x20-0x7F; every other byte shows as a blank cell.
bool HasGlyph(unsigned char byte) { return byte >= 0x20 && byte <= 0x7F; }

std::optional<std::string> VectorTableWarning(std::size_t index, std::uint32_t addr) {
    if (addr % kVectorTableAlignment == 0) return std::nullopt;
    const std::uint32_t below = addr - addr % kVectorTableAlignment;
    return "Firmware " + std::to_string(index + 1) + " at " + Hex8(addr) +
           ": the core takes a vector table only at a multiple of 1024 bytes, such as " + Hex8(below) + " or " +
           Hex8(below + kVectorTableAlignment);
}

// The character a stored name byte stands for, read back the way ToNameEncoding wrote it;
// empty for a byte that stands for none.
std::string NameCharacter(unsigned char byte) {
    if (!SystemEncodingIsMultiByte()) {
        const std::string character = FromSystemEncoding(std::string(1, static_cast<char>(byte)));
        return character == "\xEF\xBF\xBD" ? std::string() : character;
    }
    const char32_t codePoint = Windows1252Character(byte);
    std::string character;
    if (codePoint != 0) AppendUtf8(codePoint, character);
    return character;
}

// A byte as the user typed it: the character it stores, or its code where that is no
// visible character.
std::string CharacterText(unsigned char byte) {
    const std::string character = byte >= 0x20 ? NameCharacter(byte) : std::string();
    if (!character.empty()) return "\"" + character + "\"";
    return "byte " + Hex8(byte).substr(6);
}

std::optional<std::string> NameWarning(std::size_t index, const std::string& name8) {
    std::string missing;
    for (const char c : name8)
        if (!HasGlyph(static_cast<unsigned char>(c)) && missing.find(c) == std::string::npos) missing += c;
    if (missing.empty()) return std::nullopt;
    std::string characters;
    for (const char c : missing)
        characters += (characters.empty() ? "" : ", ") + CharacterText(static_cast<unsigned char>(c));
    return "The name of firmware " + std::to_string(index + 1) +
           " holds characters that the device shows blank: " + characters;
}

}  // namespace

std::vector<std::string> FirmwareWarnings(std::span<const std::uint8_t> image, const MenuConfig& config) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i) {
        const FirmwareEntry& row = config.Firmwares[i];
        if (row.Addr == 0) continue;
        if (const auto warning = VectorTableWarning(i, row.Addr)) warnings.push_back(*warning);
        if (!IsFirmwareAddr(row.NameAddr)) continue;
        if (const auto name = ReadImageText(image, row.NameAddr, image.size()))
            if (const auto warning = NameWarning(i, *name)) warnings.push_back(*warning);
    }
    return warnings;
}

}  // namespace quillmark
