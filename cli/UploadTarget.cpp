#include "UploadTarget.h"

#include <algorithm>
#include <optional>

#include "AreaChain.h"
#include "Error.h"
#include "HexText.h"
#include "ImageInspector.h"
#include "MemoryWindows.h"
#include "StockImage.h"

namespace quillmark::cli {
namespace {

constexpr std::uint32_t kImageAreaEnd = contract::kFlashBank1.First + contract::kStockImageLength;
constexpr std::uint32_t kExternalFlash = contract::kMappedFlashBase;
// The launcher takes a firmware image whose vector table lies on this boundary.
constexpr std::uint32_t kVectorTableAlignment = 1024;

[[noreturn]] void Refuse(const std::string& reason) { throw Error("Not uploaded: " + reason); }

std::uint32_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

void CheckFirmwareImage(std::uint32_t address, std::span<const std::uint8_t> file) {
    if (address % kVectorTableAlignment != 0)
        Refuse(Hex8(address) + " is no multiple of 1024, where a vector table must lie");
    if (file.size() < 8) Refuse("the firmware image is shorter than its vector table's first two words");
    const std::uint32_t stack = WordAt(file, 0), reset = WordAt(file, 4);
    if (!IsRamWindow(stack - 1))
        Refuse("the firmware image's stack pointer " + Hex8(stack) +
               " does not lie in RAM (ITCM, DTCM, AXI SRAM, AHB SRAM); the launcher would not list it");
    if (!IsInternalFlash(reset))
        Refuse("the firmware image's reset handler " + Hex8(reset) +
               " does not lie in internal flash; the launcher would not list it");
}

// The launcher's warnings for an area that parses as a chain of FILE records lying within
// the file, so that nothing the chain names is left to what the row held before.
std::vector<std::string> CheckArea(std::uint32_t address, std::uint32_t rowSize, std::span<const std::uint8_t> file) {
    if (file.size() > rowSize)
        Refuse("the area of " + std::to_string(file.size()) + " bytes is larger than its row's " +
               std::to_string(rowSize) + " bytes");
    const AreaChain chain = WalkAreaChain(file, address);
    if (chain.records.empty())
        Refuse("the file does not start with a FILE record; make the area with \"quillmark-cli fs build\"");
    std::vector<std::string> warnings;
    for (const ChainRecord& record : chain.records) {
        const std::string which = "the record at +" + Hex8(record.offset) +
                                  (record.name.empty() ? "" : " (\"" + record.name + "\")") + ": " +
                                  record.leftOutBecause;
        if (record.reachesPastArea) Refuse(which);
        if (!record.leftOutBecause.empty()) warnings.push_back("the launcher leaves out " + which);
    }
    if (!chain.brokenBecause.empty())
        Refuse("the area's chain of FILE records breaks at +" + Hex8(chain.end) + ": " + chain.brokenBecause);
    return warnings;
}

// A row of the patched image, by the name the user knows it by.
struct Row {
    std::string name;  // "firmware 1", "file system 2"
    std::uint32_t address = 0;
    std::optional<std::uint32_t> areaSize;  // a file system row's; none for a firmware row
};

// The firmware rows, then the file system rows, as the launcher lists them.
std::vector<Row> RowsOf(const MenuConfig& config) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i)
        rows.push_back({"firmware " + std::to_string(i + 1), config.Firmwares[i].Addr, std::nullopt});
    for (std::size_t i = 0; i < config.FileSystems.size(); ++i)
        rows.push_back(
            {"file system " + std::to_string(i + 1), config.FileSystems[i].Addr, config.FileSystems[i].Size});
    return rows;
}

// The file may not run over the start of another row: the write keeps what lies around the
// file in its sectors, but not what the file itself covers.
void CheckOtherRowsOutsideTheFile(std::uint32_t address, std::size_t size, const std::vector<Row>& rows,
                                  const Row& target) {
    const auto last = static_cast<std::uint32_t>(address + size - 1);
    for (const Row& row : rows)
        if (&row != &target && row.address >= address && row.address <= last)
            Refuse("the file of " + std::to_string(size) + " bytes runs from " + Hex8(address) + " to " + Hex8(last) +
                   " over the start of " + row.name + " (at " + Hex8(row.address) + ")");
}

}  // namespace

UploadTarget CheckUploadTarget(std::uint32_t address, std::span<const std::uint8_t> file,
                               std::span<const std::uint8_t> patchedImage) {
    if (address >= kExternalFlash)
        Refuse("the external flash (from 90000000) cannot be written: Quillmark has no flash loader for it yet");
    if (kFlashBank1.Contains(address) && address < kImageAreaEnd)
        Refuse("08000000-0801FFFF is the image area; upload the patched image there without --at");
    const AddressWindow bank = kFlashBank1.Contains(address) ? kFlashBank1 : kFlashBank2;
    if (!bank.Contains(address))
        Refuse(Hex8(address) + " lies outside the internal flash (bank 1 from 08020000, bank 2 from 08100000)");
    if (file.empty() || file.size() - 1 > bank.Last - address)
        Refuse("the file of " + std::to_string(file.size()) + " bytes does not fit between " + Hex8(address) +
               " and the end of its bank, " + Hex8(bank.Last));

    const std::vector<Row> rows = RowsOf(ReadMenuConfig(patchedImage));
    const auto target = std::ranges::find_if(rows, [&](const Row& row) { return row.address == address; });
    if (target == rows.end())
        Refuse("no firmware row or file system row of the patched image starts at " + Hex8(address));
    UploadTarget checked{target->name, {}};
    if (target->areaSize)
        checked.warnings = CheckArea(address, *target->areaSize, file);
    else
        CheckFirmwareImage(address, file);
    CheckOtherRowsOutsideTheFile(address, file.size(), rows, *target);
    return checked;
}

}  // namespace quillmark::cli
