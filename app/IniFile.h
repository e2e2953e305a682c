#pragma once
// An INI file held in memory whole: sections of key lines, found without regard to letter
// case, written back in their order with everything the program does not touch kept.
#include <QString>
#include <optional>
#include <vector>

#include "TextFileEncoding.h"

class IniFile {
public:
    // Reads the whole file; no file at the path gives an empty one. A file that cannot be
    // read raises quillmark::Error with the system's reason, naming the file.
    static IniFile Load(const QString& path);
    // Writes the whole file anew in the encoding it was read in. The old content stays
    // intact when that fails (quillmark::Error naming the file), and a file that exists
    // but may not be written is refused. In a folder that takes no new file, a writable
    // file is written in place.
    void Save(const QString& path) const;

    static IniFile FromText(const QString& text, TextFileEncoding encoding = TextFileEncoding::System8Bit);
    // Each section: "[name]", its lines, one empty line; every line ends in CR LF.
    QString ToText() const;

    std::optional<QString> ReadString(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Replaces the key's line in place (spelled as given) or appends it to the section;
    // the section is appended to the file when missing.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

private:
    struct Line {
        QString key;
        std::optional<QString> value;  // none for a line without "="
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    // The last section of that name.
    std::optional<std::size_t> FindSection(const QString& name) const;
    Section& SectionForWriting(const QString& name);

    std::vector<Section> FSections;
    TextFileEncoding FEncoding = TextFileEncoding::System8Bit;
};

// An integer value: optional sign, then decimal digits within the signed 32-bit range, or
// one of the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits worth at most 32
// bits, taken as the signed number with the same bits. Anything else gives nothing.
std::optional<int> ParseIniInteger(const QString& text);
