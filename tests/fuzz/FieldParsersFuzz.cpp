// The address and size parsers on any text: each returns a value or raises exactly its own
// message, and agrees with a plain reading of the numbers it accepts.
#include <charconv>
#include <functional>
#include <optional>
#include <string>

#include "Error.h"
#include "FieldParsers.h"
#include "FuzzTarget.h"
#include "HexText.h"

namespace {

using quillmark::fuzz::Require;

struct Outcome {
    std::optional<std::uint32_t> value;
    std::string message;  // of the failure
    bool operator==(const Outcome&) const = default;
};

Outcome Run(const std::function<std::uint32_t()>& parse) {
    try {
        return {parse(), {}};
    } catch (const quillmark::Error& error) {
        return {std::nullopt, error.what()};
    }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A message as what() gives it: up to a zero character that a text may hold.
std::string AsMessage(const std::string& text) { return text.substr(0, text.find('\0')); }

// The address a text of hexadecimal digits names, when it fits in 32 bits.
std::optional<std::uint32_t> PlainHexAddress(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void CheckAddress(const std::string& text, std::uint32_t (*parse)(const std::string&), bool (*allowed)(std::uint32_t),
                  const std::string& kind) {
    const Outcome outcome = Run([&] { return parse(text); });
    const auto expected = PlainHexAddress(text);
    if (!expected) {
        Require(outcome.message == AsMessage(Quoted(text) + " is not a valid " + kind + " address"),
                "address syntax message", outcome.message);
    } else if (!allowed(*expected)) {
        Require(outcome.message == quillmark::Hex8(*expected) + " is not a valid " + kind + " address",
                "address range message", outcome.message);
    } else {
        Require(outcome.value == expected, "address value", text);
    }
}

std::string WithoutBlanks(const std::string& text) {
    std::string result;
    for (const char c : text)
        if (c != ' ') result += c;
    return result;
}

// "<decimal> MB" or "<decimal> KB" in any letter case, the number in the signed 64-bit range:
// its low 32 bits shifted by 20 or 10.
std::optional<std::optional<std::uint32_t>> DecimalUnitSize(const std::string& text) {
    if (text.size() < 3) return std::nullopt;
    const char unit = static_cast<char>(text[text.size() - 2] | 0x20);
    if ((unit != 'm' && unit != 'k') || (text.back() | 0x20) != 'b') return std::nullopt;
    std::string number = text.substr(0, text.size() - 2);
    const bool negative = number.starts_with('-');
    if (negative || number.starts_with('+')) number.erase(0, 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // Prepended as a new string: GCC 12 wrongly sees an overlapping copy in insert(0, "-")
    // here (its -Wrestrict false positive on std::string, GCC bug 105329).
    if (negative) number = "-" + number;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc()) return std::optional<std::uint32_t>();  // out of range: refused
    return static_cast<std::uint32_t>(value) << (unit == 'm' ? 20 : 10);
}

void CheckSize(const std::string& text) {
    const Outcome field = Run([&] { return quillmark::ParseFileSystemSize(text); });
    const Outcome size = Run([&] { return quillmark::ParseSize(text); });
    Require(field.value == size.value, "the field and ParseSize agree", text);
    if (!field.value) {
        Require(field.message == AsMessage(Quoted(text) + " is not a valid file system size"), "size field message",
                field.message);
        Require(size.message == AsMessage(text + " it not a valid size"), "ParseSize message", size.message);
    }
    // Blanks count nowhere; control characters count only inside the text.
    const auto value = [](const std::string& t) { return Run([&] { return quillmark::ParseSize(t); }).value; };
    Require(value(WithoutBlanks(text)) == field.value, "blanks are ignored", text);
    Require(value("\t" + text + "\r\n") == field.value, "control characters at the ends are ignored", text);
    if (const auto expected = DecimalUnitSize(WithoutBlanks(text)))
        Require(field.value == *expected, "decimal MB/KB value", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckAddress(text, quillmark::ParseFirmwareAddr, quillmark::IsFirmwareAddr, "firmware");
    CheckAddress(text, quillmark::ParseFileSystemAddr, quillmark::IsFileSystemAddr, "file system");
    CheckSize(text);
    return 0;
}
