#include "MenuConfigWriter.h"

#include "Error.h"
#include "FieldParsers.h"
#include "HexText.h"
#include "ImageBytes.h"
#include "NameEncoding.h"

namespace quillmark {
namespace {

std::optional<FileSystemRow> ParseFileSystemRow(const std::string& addrText, const std::string& sizeText) {
    if (addrText.empty() && sizeText.empty()) return std::nullopt;
    const std::uint32_t addr = ParseFileSystemAddr(addrText);
    const std::uint32_t size = ParseFileSystemSize(sizeText);
    // An empty area holds no file, and its "last byte" would lie before its start.
    if (size == 0) throw Error("\"" + sizeText + "\" is not a valid file system size");
    const std::uint64_t last = std::uint64_t{addr} + size - 1;
    if (last > 0xFFFFFFFF)
        throw Error("The file system area from " + Hex8(addr) + " of \"" + sizeText + "\" runs past FFFFFFFF");
    // The area's last byte must lie in an allowed window too.
    CheckFileSystemAddr(static_cast<std::uint32_t>(last));
    return FileSystemRow{addr, size};
}

// The name's stored bytes; `row` counts from 1, as the window's labels do.
std::string StoredName(const std::string& name, std::size_t row) {
    NameBytes bytes = ToNameEncoding(name);
    if (bytes.refused)
        throw Error("The name of Firmware " + std::to_string(row) + " holds \"" + *bytes.refused + "\", which " +
                    bytes.encoding + " cannot hold");
    return std::move(bytes.text8);
}

std::optional<FirmwareRow> ParseFirmwareRow(const std::string& addrText, const std::string& nameText, std::size_t row) {
    if (addrText.empty()) return std::nullopt;
    const std::uint32_t addr = ParseFirmwareAddr(addrText);
    return FirmwareRow{addr, nameText.empty() ? std::string() : StoredName(nameText, row)};
}

void WriteRow(std::span<std::uint8_t> image, std::size_t rowOffset, std::uint32_t first, std::uint32_t second) {
    WriteLongLE(image, rowOffset, first);
    WriteLongLE(image, rowOffset + 4, second);
}

}  // namespace

std::size_t MenuConfigRows::NamesAreaLength() const {
    std::size_t length = 0;
    for (const auto& row : Firmwares)
        if (row && !row->Name8.empty()) length += row->Name8.size() + 1;
    return length;
}

MenuConfigRows ParseMenuConfigRows(const PatchFields& fields) {
    MenuConfigRows rows;
    for (std::size_t i = 0; i < kRowCount; ++i)
        rows.FileSystems[i] = ParseFileSystemRow(fields.FileSystemAddr[i], fields.FileSystemSize[i]);
    for (std::size_t i = 0; i < kRowCount; ++i)
        rows.Firmwares[i] = ParseFirmwareRow(fields.FirmwareAddr[i], fields.FirmwareName[i], i + 1);
    return rows;
}

void WriteMenuConfig(std::span<std::uint8_t> image, std::size_t payloadLength, const MenuConfigRows& rows) {
    const std::span<std::uint8_t> payload = image.subspan(kPayloadImageOffset);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        if (const auto& row = rows.FileSystems[i])
            WriteRow(payload, kFileSystemRowsOffset + kRowSize * i, row->Addr, row->Size);
    }
    if (rows.FileSystems[0]) WriteLongLE(payload, kEntryDataWordOffset, rows.FileSystems[0]->Addr);

    auto nextNameAddr = static_cast<std::uint32_t>(kPayloadAddr + payloadLength);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const auto& row = rows.Firmwares[i];
        if (!row) continue;
        const std::uint32_t nameAddr = row->Name8.empty() ? 0 : nextNameAddr;
        WriteRow(payload, kFirmwareRowsOffset + kRowSize * i, row->Addr, nameAddr);
        if (row->Name8.empty()) continue;
        WriteAnsiZ(image, nameAddr - kFlashBase, row->Name8);
        nextNameAddr += static_cast<std::uint32_t>(row->Name8.size() + 1);
    }
}

}  // namespace quillmark
