// The settings file's reader and writer on any file content, in any of its encodings:
// read it, write the settings back as closing the window does, read it again. Every value,
// the window's and any other program's, reads the same, and a second save changes no byte.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "IniFile.h"
#include "TextFileEncoding.h"

namespace {

using namespace quillmark;
using quillmark::fuzz::Require;

const std::string kSection = "Settings";

const char* const kTextKeys[] = {
    "FileInput",       "FileOutput",      "CubeProgPath",    "FileSystemAddr1", "FileSystemSize1",
    "FileSystemAddr2", "FileSystemSize2", "FileSystemAddr3", "FileSystemSize3", "FileSystemAddr4",
    "FileSystemSize4", "FirmwareAddr1",   "FirmwareName1",   "FirmwareAddr2",   "FirmwareName2",
    "FirmwareAddr3",   "FirmwareName3",   "FirmwareAddr4",   "FirmwareName4",
};
const char* const kIntegerKeys[] = {"ResetMode", "FormWidth", "FormHeight"};

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") + 1 - first);
}

// Section and key names the text may hold: the trimmed insides of bracketed lines and the
// trimmed parts before a "=". A few dozen of each are plenty to compare.
std::pair<std::set<std::string>, std::set<std::string>> NamesIn(std::string_view text) {
    constexpr std::size_t kEnough = 40;
    std::set<std::string> sections{kSection}, keys;
    while (!text.empty() && sections.size() < kEnough && keys.size() < kEnough) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.starts_with('[') && line.ends_with(']')) sections.emplace(Trimmed(line.substr(1, line.size() - 2)));
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos)
            keys.emplace(Trimmed(line.substr(0, equals)));
    }
    return {sections, keys};
}

// What SaveSettings writes after LoadSettings filled the window from this file.
void WriteSettingsBack(IniFile& file, const IniFile& loaded) {
    for (const char* key : kTextKeys) file.WriteString(kSection, key, loaded.ReadString(kSection, key, std::string()));
    for (const char* key : kIntegerKeys) file.WriteInteger(kSection, key, loaded.ReadInteger(kSection, key, 0));
}

// A decimal number within the signed 32-bit range reads as itself.
void CheckDecimalIntegers(const IniFile& file, const std::set<std::string>& sections,
                          const std::set<std::string>& keys) {
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            const auto text = file.ReadString(section, key);
            if (!text) continue;
            const std::string& digits = *text;
            int value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) continue;
            Require(ParseIniInteger(digits) == value, "decimal integers read as themselves", digits);
        }
    }
}

// The saved settings and every other value read back as they were saved.
void CompareValues(const IniFile& loaded, const IniFile& saved, const IniFile& reloaded,
                   const std::set<std::string>& sections, const std::set<std::string>& keys) {
    for (const char* key : kTextKeys)
        Require(reloaded.ReadString(kSection, key) == saved.ReadString(kSection, key), "a saved setting reads back",
                key);
    for (const char* key : kIntegerKeys)
        Require(reloaded.ReadInteger(kSection, key, -12345) == loaded.ReadInteger(kSection, key, 0),
                "a saved integer reads back", key);
    for (const std::string& section : sections)
        for (const std::string& key : keys)
            Require(reloaded.ReadString(section, key) == saved.ReadString(section, key),
                    "every other value stays as it was", "[" + section + "] " + key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The 8-bit encoding of files without a byte-order mark follows the locale.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodedText decoded = DecodeTextFile(bytes);
    if (decoded.encoding == TextFileEncoding::System8Bit || decoded.encoding == TextFileEncoding::Windows1252) {
        const auto encoded = EncodeTextFile(decoded.text, decoded.encoding);
        Require(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()),
                "a file without a byte-order mark is read without loss");
    }
    const IniFile loaded = IniFile::FromText(decoded.text, decoded.encoding);
    const auto [sections, keys] = NamesIn(decoded.text);
    CheckDecimalIntegers(loaded, sections, keys);

    IniFile saved = loaded;
    WriteSettingsBack(saved, loaded);
    const std::vector<std::uint8_t> written = EncodeTextFile(saved.ToText(), decoded.encoding);
    const DecodedText redecoded = DecodeTextFile(written);
    const IniFile reloaded = IniFile::FromText(redecoded.text, redecoded.encoding);

    // A file read as Windows-1252 because some byte was no text of the system encoding may lose
    // that byte with a dropped line (a comment, junk before the first section); the rest
    // is then read in the system encoding. Its bytes stayed, as the checks around show,
    // but its values read differently, so they are compared only when the encoding stayed.
    if (redecoded.encoding == decoded.encoding) CompareValues(loaded, saved, reloaded, sections, keys);

    IniFile savedAgain = reloaded;
    WriteSettingsBack(savedAgain, reloaded);
    Require(EncodeTextFile(savedAgain.ToText(), redecoded.encoding) == written, "a second save writes the same bytes");
    return 0;
}
