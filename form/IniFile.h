#pragma once
// An INI file held in memory whole: sections of key lines, found without regard to letter
// case, written back in their order with everything the program does not touch kept.
// Texts are UTF-8.
#include <optional>
#include <string>
#include <vector>

#include "TextFileEncoding.h"

namespace quillmark {

class IniFile {
public:
    // Reads the whole file; no file at the path gives an empty one. A file that cannot be
    // read raises quillmark::Error with the system's reason, naming the file.
    static IniFile Load(const std::string& path);
    // Writes the whole file anew in the encoding it was read in (UTF-8 with a mark when
    // that cannot hold every character). The old content stays intact when that fails
    // (quillmark::Error naming the file), and a file that exists but may not be written is
    // refused. In a folder that takes no new file, a writable file is written in place.
    void Save(const std::string& path) const;

    static IniFile FromText(std::string_view text, TextFileEncoding encoding = TextFileEncoding::System8Bit);
    // Each section: "[name]", its lines, one empty line; every line ends in CR LF.
    std::string ToText() const;

    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Replaces the key's line in place (spelled as given) or appends it to the section;
    // the section is appended to the file when missing.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);

private:
    struct Line {
        std::string key;
        std::optional<std::string> value;  // none for a line without "="
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    // The last section of that name.
    std::optional<std::size_t> FindSection(const std::string& name) const;
    Section& SectionForWriting(const std::string& name);

    std::vector<Section> FSections;
    TextFileEncoding FEncoding = TextFileEncoding::System8Bit;
};

// An integer value: optional sign, then decimal digits within the signed 32-bit range, or
// one of the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits worth at most 32
// bits, taken as the signed number with the same bits. Anything else gives nothing.
std::optional<int> ParseIniInteger(std::string_view text);

}  // namespace quillmark
