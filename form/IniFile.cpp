#include "IniFile.h"

#include <cstdint>
#include <filesystem>

#include "AtomicFile.h"
#include "Error.h"
#include "FormPaths.h"
#include "Paths.h"

namespace quillmark {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Every character up to the blank counts as white space at the ends of a line. In UTF-8
// those are single bytes, and no byte of a longer character is one of them.
std::string_view TrimBlanks(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 on would be negative there and be
    // trimmed as blanks.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A carriage return, a line feed, or the two in that order end a line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The pieces are views into the given text, which must outlive them. "a\r\n\nb" gives "a", an
    // empty line and "b"; a line end at the very end adds no further line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names the program looks up are ASCII; letters beyond it are compared as they stand.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseDigits(std::string_view digits, int base, std::uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checking after each digit keeps the value within the limit before the next step, so a
        // long run of digits cannot overflow the 64-bit sum.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The sign is taken first, then the prefix picks the base. "-2147483648" passes because the
// decimal limit is one higher after a minus; "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1. A sign
// or prefix without digits gives nothing.
std::optional<int> ParseIniInteger(std::string_view rest) {
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::optional<std::uint32_t> magnitude;
    if (StartsWithNoCase(rest, "0x"))
        magnitude = ParseDigits(rest.substr(2), 16, 0xFFFFFFFFu);
    else if (rest.starts_with('$') || StartsWithNoCase(rest, "x"))
        magnitude = ParseDigits(rest.substr(1), 16, 0xFFFFFFFFu);
    else
        magnitude = ParseDigits(rest, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
    if (!magnitude) return std::nullopt;
    // Hexadecimal digits give the bits of the number; the sign then negates it.
    const std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
    return static_cast<std::int32_t>(bits);
}

IniFile IniFile::Load(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(PathFromUtf8(path), error)) return IniFile();
    const DecodedText decoded = DecodeTextFile(ReadWholeFile(path));
    return FromText(decoded.text, decoded.encoding);
}

void IniFile::Save(const std::string& path) const {
    // The atomic write refuses a file that may not be written, without waiting on a pipe.
    // A writable file in a folder that takes no new file is written in place.
    WriteFileAtomicallyOrInPlace(path, EncodeTextFile(ToText(), FEncoding));
}

IniFile IniFile::FromText(std::string_view text, TextFileEncoding encoding) {
    IniFile file;
    file.FEncoding = encoding;
    for (const std::string_view rawLine : SplitLines(text)) {
        const std::string_view line = TrimBlanks(rawLine);
        // Blank lines and those starting with ";" are not stored, so ToText does not write them.
        if (line.empty() || line.starts_with(';')) continue;
        if (line.size() >= 2 && line.starts_with('[') && line.ends_with(']')) {
            file.FSections.push_back({std::string(TrimBlanks(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        // Key lines before the first section header belong to no section and are dropped.
        if (file.FSections.empty()) continue;
        // The first "=" divides, so "a=b=c" has the key "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        Line entry;
        if (equals == std::string_view::npos) {
            entry.key = line;
        } else {
            entry.key = TrimBlanks(line.substr(0, equals));
            entry.value = std::string(TrimBlanks(line.substr(equals + 1)));
        }
        file.FSections.back().lines.push_back(std::move(entry));
    }
    return file;
}

std::string IniFile::ToText() const {
    std::string text;
    for (const Section& section : FSections) {
        text += '[' + section.name + ']';
        text += kLineEnd;
        for (const Line& line : section.lines) {
            // A line read without "=" goes back without one, while an empty value is written as
            // "key=".
            text += line.value ? line.key + '=' + *line.value : line.key;
            text += kLineEnd;
        }
        text += kLineEnd;
    }
    return text;
}

std::optional<std::size_t> IniFile::FindSection(const std::string& name) const {
    // Testing before the decrement lets the unsigned index run down to 0 and ends the loop at once
    // when there are no sections.
    for (std::size_t index = FSections.size(); index-- > 0;)
        if (SameName(FSections[index].name, name)) return index;
    return std::nullopt;
}

// The reference points into FSections and holds only until another section is appended.
IniFile::Section& IniFile::SectionForWriting(const std::string& name) {
    if (const auto index = FindSection(name)) return FSections[*index];
    FSections.push_back({name, {}});
    return FSections.back();
}

// Only the last section of that name is searched: a key that stands just in an earlier one counts
// as missing. Lines without "=" are passed over, having no value to give.
std::optional<std::string> IniFile::ReadString(const std::string& section, const std::string& key) const {
    const auto index = FindSection(section);
    if (!index) return std::nullopt;
    const std::vector<Line>& lines = FSections[*index].lines;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->value && SameName(line->key, key)) return line->value;
    return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return ReadString(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    // A missing key becomes an empty text, which is no integer, so it reaches the default the same
    // way as an unreadable value.
    return ParseIniInteger(ReadString(section, key, std::string())).value_or(defaultValue);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<Line>& lines = SectionForWriting(section).lines;
    // The search runs as in ReadString, so the line replaced is the one a later read finds.
    // Earlier duplicates stay as they are.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->value && SameName(line->key, key)) {
            *line = {key, value};
            return;
        }
    }
    lines.push_back({key, value});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace quillmark
