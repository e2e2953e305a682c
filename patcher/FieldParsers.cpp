#include "FieldParsers.h"

#include <optional>
#include <string_view>

#include "DeviceMemoryMap.h"
#include "Error.h"
#include "HexText.h"
#include "StockFirmwareSites.h"

namespace quillmark {
namespace {

using contract::AddressWindow;

constexpr AddressWindow kInternalFlash1 = contract::kFlashBank1;
constexpr AddressWindow kInternalFlash2 = contract::kFlashBank2;
// File system areas in the external flash lie above the stock firmware's first megabyte.
constexpr AddressWindow kExternalFlash{contract::kStockExternalDataEnd, contract::kMappedFlashLast};

std::optional<unsigned> HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

// One or more hexadecimal digits and nothing else, at most maxDigits after leading zeros.
std::optional<std::uint64_t> ReadHexDigits(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t significant = 0;
    for (const char c : digits) {
        const auto digit = HexDigitValue(c);
        if (!digit) return std::nullopt;
        // Leading zeros don't count towards maxDigits, so "0008000000" still fits in 8 digits, and
        // "0" gives 0.
        if (value == 0 && *digit == 0) continue;
        if (++significant > maxDigits) return std::nullopt;
        value = value << 4 | *digit;
    }
    return value;
}

std::optional<std::uint64_t> ReadDecimalDigits(std::string_view digits, std::uint64_t maxValue) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests value * 10 + digit against maxValue before computing it, so nothing can wrap. With
        // maxValue 99, "99" passes as 9 <= (99 - 9) / 10, while "100" stops at its last digit as
        // 10 > 9. maxValue must be at least 9, or the subtraction itself would wrap.
        if (value > (maxValue - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Removes at most one prefix, the first that matches; a second one stays in the text and fails as
// a digit.
bool ConsumeHexPrefix(std::string_view& text, std::initializer_list<std::string_view> prefixes) {
    for (const auto prefix : prefixes)
        if (ConsumePrefix(text, prefix)) return true;
    return false;
}

// The number in front of "MB" or "KB": an optional sign, then decimal digits in the signed
// 64-bit range, or "$", "x", "X", "0x" or "0X" and up to 16 hexadecimal digits taken as
// the 64 bits of the number. Only the low 32 bits matter to the caller.
std::optional<std::uint32_t> ReadSizeNumber(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);

    std::optional<std::uint64_t> magnitude;
    if (ConsumeHexPrefix(text, {"0x", "0X", "$", "x", "X"}))
        magnitude = ReadHexDigits(text, 16);
    else
        magnitude = ReadDecimalDigits(text, negative ? 0x8000000000000000u : 0x7FFFFFFFFFFFFFFFu);
    if (!magnitude) return std::nullopt;
    // Unsigned negation gives the two's complement bits: -1 becomes FFFFFFFF after the cast, so
    // "-1 KB" ends as FFFFFC00.
    const std::uint64_t value = negative ? 0 - *magnitude : *magnitude;
    return static_cast<std::uint32_t>(value);
}

// Every blank removed, then control characters trimmed from both ends.
std::string NormalizeSizeText(const std::string& text) {
    std::string result;
    for (const char c : text)
        if (c != ' ') result += c;
    // The cast keeps bytes from 0x80 up from counting as negative, and so as trimmable, where char
    // is signed.
    const auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!result.empty() && isTrimmed(result.back())) result.pop_back();
    std::size_t start = 0;
    while (start < result.size() && isTrimmed(result[start])) ++start;
    return result.substr(start);
}

bool EndsWithUnitIgnoringCase(std::string_view text, char unitLetter) {
    if (text.size() < 2) return false;
    const char first = text[text.size() - 2];
    const char second = text[text.size() - 1];
    return (first == unitLetter || first == unitLetter + ('a' - 'A')) && (second == 'B' || second == 'b');
}

std::optional<std::uint32_t> ReadSize(const std::string& text) {
    const std::string normalized = NormalizeSizeText(text);
    std::string_view number = normalized;
    // M and K are no hexadecimal digits, so a plain count can't be taken for a unit: "1B" is 27
    // bytes. The unit also changes the base: "10 KB" is 10240, "10" is 16.
    if (EndsWithUnitIgnoringCase(number, 'M')) {
        number.remove_suffix(2);
        const auto value = ReadSizeNumber(number);
        // The shift keeps 32 bits, so "4096 MB" comes out as 0.
        return value ? std::optional<std::uint32_t>(*value << 20) : std::nullopt;
    }
    if (EndsWithUnitIgnoringCase(number, 'K')) {
        number.remove_suffix(2);
        const auto value = ReadSizeNumber(number);
        return value ? std::optional<std::uint32_t>(*value << 10) : std::nullopt;
    }
    // A plain byte count reads like an address field, optionally with a prefix.
    ConsumeHexPrefix(number, {"0x", "0X", "$"});
    const auto value = ReadHexDigits(number, 8);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

// Takes neither prefix nor blanks, so "0x08000000" is refused. The check must throw to reject an
// address, as nothing else is tested after it.
std::uint32_t ParseAddr(const std::string& text, const char* kind, void (*check)(std::uint32_t)) {
    const auto value = ReadHexDigits(text, 8);
    if (!value) throw Error("\"" + text + "\" is not a valid " + kind + " address");
    const auto address = static_cast<std::uint32_t>(*value);
    check(address);
    return address;
}

}  // namespace

bool IsFirmwareAddr(std::uint32_t address) {
    return kInternalFlash1.Contains(address) || kInternalFlash2.Contains(address);
}

bool IsInternalFlashRange(std::uint32_t first, std::uint32_t size) {
    for (const AddressWindow& window : {kInternalFlash1, kInternalFlash2})
        if (size > 0 && window.Contains(first) && size - 1 <= window.Last - first) return true;
    return false;
}

bool IsFileSystemAddr(std::uint32_t address) { return IsFirmwareAddr(address) || kExternalFlash.Contains(address); }

void CheckFirmwareAddr(std::uint32_t address) {
    if (!IsFirmwareAddr(address)) throw Error(Hex8(address) + " is not a valid firmware address");
}

void CheckFileSystemAddr(std::uint32_t address) {
    if (!IsFileSystemAddr(address)) throw Error(Hex8(address) + " is not a valid file system address");
}

std::uint32_t ParseFirmwareAddr(const std::string& text) { return ParseAddr(text, "firmware", CheckFirmwareAddr); }

std::uint32_t ParseFileSystemAddr(const std::string& text) {
    return ParseAddr(text, "file system", CheckFileSystemAddr);
}

std::uint32_t ParseSize(const std::string& text) {
    const auto size = ReadSize(text);
    // Tests for a missing value, not for zero: "0" is accepted and returns 0.
    if (!size) throw Error(text + " it not a valid size");
    return *size;
}

std::uint32_t ParseFileSystemSize(const std::string& text) {
    try {
        return ParseSize(text);
    } catch (const Error&) {
        // Replaces ParseSize's message with one that names the field; exceptions other than Error
        // pass through unchanged.
        throw Error("\"" + text + "\" is not a valid file system size");
    }
}

}  // namespace quillmark
