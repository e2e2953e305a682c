/*
 * Parses INI text into sections of lines, looks values up by section and key, and writes the text
 * back. Load decodes a file, builds the sections with FromText and remembers the encoding, which
 * Save uses again on the output of ToText. Searches run from the end, so the last of several equal
 * names counts, and case is ignored. Comments, blank lines and lines ahead of the first section
 * are not stored, so a saved file lacks them.
 */
#include "IniFile.h"

#include <QFileInfo>
#include <cstdint>

#include "AtomicFile.h"
#include "Error.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Every character up to the blank counts as white space at the ends of a line.
QString TrimBlanks(QStringView text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 32) ++start;
    while (end > start && text[end - 1].unicode() <= 32) --end;
    return text.sliced(start, end - start).toString();
}

// A carriage return, a line feed, or the two in that order end a line.
std::vector<QStringView> SplitLines(QStringView text) {
    // The views point into the caller's text, which must outlive them.
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A last line without a line end still counts, while a text that ends with one adds no empty
    // line.
    if (start < text.size()) lines.push_back(text.sliced(start));
    return lines;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int DigitValue(QChar character) {
    const char16_t code = character.unicode();
    if (code >= u'0' && code <= u'9') return code - u'0';
    if (code >= u'a' && code <= u'f') return code - u'a' + 10;
    if (code >= u'A' && code <= u'F') return code - u'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseDigits(QStringView digits, int base, std::uint64_t limit) {
    if (digits.isEmpty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar character : digits) {
        const int digit = DigitValue(character);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, this keeps value within 32 bits before the next step, so the
        // 64-bit product cannot overflow however many digits follow.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The whole text after sign and prefix must be digits: "-0x10" gives -16, "$1F" gives 31, while
// "+-5", "12a" and a lone "$" give nullopt.
std::optional<int> ParseIniInteger(const QString& text) {
    QStringView rest(text);
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    // The decimal limit depends on the sign: -2147483648 is accepted, 2147483648 is not.
    // Hexadecimal may fill all 32 bits, so "0xFFFFFFFF" gives -1.
    std::optional<std::uint32_t> magnitude;
    if (rest.startsWith(u"0x", Qt::CaseInsensitive))
        magnitude = ParseDigits(rest.sliced(2), 16, 0xFFFFFFFFu);
    else if (rest.startsWith(u'$') || rest.startsWith(u'x', Qt::CaseInsensitive))
        magnitude = ParseDigits(rest.sliced(1), 16, 0xFFFFFFFFu);
    else
        magnitude = ParseDigits(rest, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
    if (!magnitude) return std::nullopt;
    // Hexadecimal digits give the bits of the number; the sign then negates it.
    const std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
    return static_cast<std::int32_t>(bits);
}

IniFile IniFile::Load(const QString& path) {
    // A missing file is no error: it reads as an empty one, and lookups then yield their defaults.
    if (!QFileInfo::exists(path)) return IniFile();
    const DecodedText decoded = DecodeTextFile(quillmark::ReadWholeFile(path.toStdString()));
    return FromText(decoded.text, decoded.encoding);
}

void IniFile::Save(const QString& path) const {
    // The atomic write refuses a file that may not be written, without waiting on a pipe.
    // A writable file in a folder that takes no new file is written in place.
    quillmark::WriteFileAtomicallyOrInPlace(path.toStdString(), EncodeTextFile(ToText(), FEncoding));
}

IniFile IniFile::FromText(const QString& text, TextFileEncoding encoding) {
    IniFile file;
    file.FEncoding = encoding;
    for (const QStringView rawLine : SplitLines(text)) {
        const QString line = TrimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            file.FSections.push_back({TrimBlanks(QStringView(line).sliced(1, line.size() - 2)), {}});
            continue;
        }
        if (file.FSections.empty()) continue;
        // Only the first equals sign divides the line: "a=b=c" is key a with value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        Line entry;
        if (equals < 0) {
            // The value stays unset, so lookups pass over this line and ToText writes it back
            // without an equals sign.
            entry.key = line;
        } else {
            entry.key = TrimBlanks(QStringView(line).first(equals));
            entry.value = TrimBlanks(QStringView(line).sliced(equals + 1));
        }
        file.FSections.back().lines.push_back(std::move(entry));
    }
    return file;
}

QString IniFile::ToText() const {
    QString text;
    for (const Section& section : FSections) {
        text += u'[' + section.name + u']' + kLineEnd;
        for (const Line& line : section.lines)
            text += (line.value ? line.key + u'=' + *line.value : line.key) + kLineEnd;
        // FromText drops this blank line again, so repeated saves do not pile them up.
        text += kLineEnd;
    }
    return text;
}

std::optional<std::size_t> IniFile::FindSection(const QString& name) const {
    for (std::size_t index = FSections.size(); index-- > 0;)
        if (SameName(FSections[index].name, name)) return index;
    return std::nullopt;
}

// The reference holds only until another section is added to FSections, which may move them all.
IniFile::Section& IniFile::SectionForWriting(const QString& name) {
    if (const auto index = FindSection(name)) return FSections[*index];
    FSections.push_back({name, {}});
    return FSections.back();
}

// A key with nothing after its equals sign gives an empty string, not nullopt, so the overload
// with a default returns the empty string too.
std::optional<QString> IniFile::ReadString(const QString& section, const QString& key) const {
    const auto index = FindSection(section);
    if (!index) return std::nullopt;
    const std::vector<Line>& lines = FSections[*index].lines;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->value && SameName(line->key, key)) return line->value;
    return std::nullopt;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return ReadString(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    // A missing key becomes an empty string, which ParseIniInteger refuses, so missing and
    // malformed numbers both end in the default.
    return ParseIniInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

// Replaces the very line that ReadString would return, so the next read sees the new value. The
// line takes the caller's spelling of the key; an unknown key goes to the end of the section.
void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    std::vector<Line>& lines = SectionForWriting(section).lines;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->value && SameName(line->key, key)) {
            *line = {key, value};
            return;
        }
    }
    lines.push_back({key, value});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}
