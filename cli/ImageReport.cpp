#include "ImageReport.h"

#include <algorithm>
#include <cctype>
#include <iomanip>

#include "Crc32.h"
#include "DumpCheck.h"
#include "FieldParsers.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "ImageInspector.h"
#include "JsonText.h"

namespace quillmark::cli {
namespace {

// The SYSTEM INFO page of the menu shows at most this many characters of a name.
constexpr std::size_t kShownNameLength = 21;

// Sizes as the SYSTEM INFO page words them: whole megabytes when exact, else kilobytes
// rounded up (counted without the page's 32-bit overflow near 4 GB).
std::string FileSystemText(const FileSystemEntry& entry) {
    // An entry with address 0 is shown as unused, whatever its size says.
    if (entry.Addr == 0) return "-";
    // 0x200000 gives "2 MB", while 0x180000 is no whole number of megabytes and gives "1536 KB".
    // The first test keeps size 0, which divides evenly, out of this branch.
    if (entry.Size > 0xFFFFF && entry.Size % 0x100000 == 0)
        return Hex8(entry.Addr) + " # " + std::to_string(entry.Size >> 20) + " MB";
    // Widened before the addition: 0xFFFFFFFF gives 4194304 KB, where a 32-bit sum would wrap
    // round to 0. A single byte counts as 1 KB.
    return Hex8(entry.Addr) + " # " + std::to_string((std::uint64_t{entry.Size} + 0x3FF) >> 10) + " KB";
}

// A byte the menu has no glyph for shows as a blank, as on the device.
std::string Printable(std::string text) {
    // Bytes from 0x80 on become blanks whether char is signed (negative, below 0x20) or unsigned
    // (above 0x7E).
    for (char& c : text)
        if (c < 0x20 || c > 0x7E) c = ' ';
    return text;
}

std::string FirmwareText(const FirmwareEntry& entry, std::span<const std::uint8_t> image) {
    if (entry.Addr == 0) return "-";
    // The "?" stays when the name's address is outside the firmware, or its text cannot be read or
    // is empty.
    std::string name = "?";
    if (IsFirmwareAddr(entry.NameAddr)) {
        const auto text = ReadImageText(image, entry.NameAddr, kShownNameLength);
        if (text && !text->empty()) name = Printable(*text);
    }
    return Hex8(entry.Addr) + " # " + name;
}

void PrintRow(std::ostream& out, const std::string& label, const std::string& value) {
    out << std::left << std::setw(19) << label << value << '\n';
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const char* VerdictKey(DumpVerdict verdict) {
    switch (verdict) {
        case DumpVerdict::Stock:
            return "stock";
        case DumpVerdict::Patched:
            return "patched";
        case DumpVerdict::PatchedCut:
            return "patched-cut";
        case DumpVerdict::PatchedDamaged:
            return "patched-damaged";
        case DumpVerdict::PatchedThenMore:
            return "patched-then-more";
        case DumpVerdict::StockThenErased:
            return "stock-then-erased";
        case DumpVerdict::StockThenData:
            return "stock-then-data";
        case DumpVerdict::NotADump:
            return "not-a-dump";
        case DumpVerdict::FailedRead:
            return "failed-read";
        case DumpVerdict::DifferentImage:
            return "different-image";
        case DumpVerdict::Unknown:
            break;
    }
    return "unknown";
}

std::string JsonArea(const FlashArea& area) {
    return "{\"first\": \"" + Hex8(static_cast<std::uint32_t>(area.First)) +
           "\", \"size\": " + std::to_string(area.End - area.First) + ", \"label\": " + JsonString(area.Label) + "}";
}

// A row as info's text shows it, with its values for scripts.
std::string JsonFileSystemRow(std::size_t row, const FileSystemEntry& entry) {
    std::string json = "{\"row\": " + std::to_string(row) + ", ";
    if (entry.Addr != 0)
        json += "\"addr\": \"" + Hex8(entry.Addr) + "\", \"size\": " + std::to_string(entry.Size) + ", ";
    return json + "\"shown\": " + JsonString(FileSystemText(entry)) + "}";
}

std::string JsonFirmwareRow(std::size_t row, const FirmwareEntry& entry, std::span<const std::uint8_t> image) {
    std::string json = "{\"row\": " + std::to_string(row) + ", ";
    const std::string shown = FirmwareText(entry, image);
    if (entry.Addr != 0) {
        const std::string name = shown.substr(shown.find(" # ") + 3);
        json += "\"addr\": \"" + Hex8(entry.Addr) + "\", \"name\": " + (name == "?" ? "null" : JsonString(name)) + ", ";
    }
    return json + "\"shown\": " + JsonString(shown) + "}";
}

template <typename Item, typename ToJson>
void PrintJsonList(std::ostream& out, const char* name, const std::vector<Item>& items, ToJson toJson) {
    out << ",\n  \"" << name << "\": [";
    for (std::size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << "\n    " << toJson(i, items[i]);
    out << (items.empty() ? "]" : "\n  ]");
}

}  // namespace

void PrintMenuRows(std::ostream& out, std::span<const std::uint8_t> image) {
    const MenuConfig config = ReadMenuConfig(image);
    for (std::size_t i = 0; i < config.FileSystems.size(); ++i)
        PrintRow(out, "FILE SYSTEM " + std::to_string(i + 1), FileSystemText(config.FileSystems[i]));
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i)
        PrintRow(out, "FIRMWARE " + std::to_string(i + 1), FirmwareText(config.Firmwares[i], image));
}

void PrintFlashMap(std::ostream& out, const FlashMap& map) {
    // The columns widen for an area that runs past 4 GB, whose range and size take more room.
    std::size_t rangeWidth = 19;
    std::size_t sizeWidth = 12;
    for (const FlashMemory& memory : map.Memories)
        for (const FlashArea& area : memory.Areas) {
            rangeWidth = std::max(rangeWidth, RangeText(area).size() + 1);
            sizeWidth = std::max(sizeWidth, SizeText(area.End - area.First).size());
        }
    for (const FlashMemory& memory : map.Memories) {
        out << '\n'
            << std::left << std::setw(23) << Upper(memory.Name) << RangeText({memory.First, memory.End, ""}) << '\n';
        for (const FlashArea& area : memory.Areas)
            out << "  " << std::setw(static_cast<int>(rangeWidth)) << RangeText(area)
                << std::setw(static_cast<int>(sizeWidth)) << SizeText(area.End - area.First) << ' ' << area.Label
                << '\n';
    }
    for (const std::string& warning : map.Warnings) out << "Warning: " << warning << '\n';
}

FlashMap PatchedImageFlashMap(std::span<const std::uint8_t> image) {
    return BuildFlashMap(image, PatchedPayloadLength(image, HomebrewMenuPayload()));
}

void PrintPatchedImage(std::ostream& out, std::span<const std::uint8_t> image) {
    PrintMenuRows(out, image);
    PrintFlashMap(out, PatchedImageFlashMap(image));
}

std::string ImageFacts(std::span<const std::uint8_t> image) {
    return std::to_string(image.size()) + " bytes, CRC-32 " + Hex8(StreamCrc32(image));
}

void PrintInfoText(std::ostream& out, const std::string& path, std::span<const std::uint8_t> image) {
    const DumpCheck check = CheckDump(image, HomebrewMenuPayload());
    // The facts beside the path, so that they never run into a finding's own brackets.
    out << path << " (" << ImageFacts(image) << "): " << check.Finding << '\n';
    if (check.Verdict == DumpVerdict::Patched)
        PrintPatchedImage(out, image);
    else if (check.Verdict != DumpVerdict::Stock)
        out << "Advice: " << check.Advice << '\n';
}

void PrintInfoJson(std::ostream& out, const std::string& path, std::span<const std::uint8_t> image) {
    const DumpCheck check = CheckDump(image, HomebrewMenuPayload());
    out << "{\n  " << JsonPathFields(path) << ",\n  \"bytes\": " << image.size() << ",\n  \"crc32\": \""
        << Hex8(StreamCrc32(image)) << "\",\n  \"verdict\": \"" << VerdictKey(check.Verdict)
        << "\",\n  \"finding\": " << JsonString(check.Finding) << ",\n  \"advice\": " << JsonString(check.Advice);
    if (check.Verdict == DumpVerdict::Patched) {
        const MenuConfig config = ReadMenuConfig(image);
        PrintJsonList(out, "file_systems", std::vector(config.FileSystems.begin(), config.FileSystems.end()),
                      [](std::size_t i, const FileSystemEntry& entry) { return JsonFileSystemRow(i + 1, entry); });
        PrintJsonList(
            out, "firmwares", std::vector(config.Firmwares.begin(), config.Firmwares.end()),
            [&image](std::size_t i, const FirmwareEntry& entry) { return JsonFirmwareRow(i + 1, entry, image); });
        const FlashMap map = PatchedImageFlashMap(image);
        out << ",\n  \"memories\": [";
        for (std::size_t m = 0; m < map.Memories.size(); ++m) {
            const FlashMemory& memory = map.Memories[m];
            out << (m ? "," : "") << "\n    {\"name\": " << JsonString(memory.Name) << ", \"first\": \""
                << Hex8(static_cast<std::uint32_t>(memory.First)) << "\", \"size\": " << memory.End - memory.First
                << ", \"areas\": [";
            for (std::size_t a = 0; a < memory.Areas.size(); ++a)
                out << (a ? "," : "") << "\n      " << JsonArea(memory.Areas[a]);
            out << "\n    ]}";
        }
        out << "\n  ]";
        PrintJsonList(out, "warnings", map.Warnings,
                      [](std::size_t, const std::string& warning) { return JsonString(warning); });
    }
    out << "\n}\n";
}

}  // namespace quillmark::cli
