#include "FlashMap.h"

#include <algorithm>

#include "FirmwareWarnings.h"
#include "HexText.h"
#include "ImageInspector.h"
#include "PayloadLayout.h"

namespace quillmark {
namespace {

struct MemoryRange {
    const char* Name;
    std::uint64_t First;
    std::uint64_t End;        // one past the last byte the device can have there
    std::uint64_t WindowEnd;  // one past the last address that belongs to this memory
    const char* EndNote;      // what an area that runs past End runs past
};

// The external flash is probed at run time; the menu knows chips of up to 64 MB, while its
// address window reaches up to 9FFFFFFF.
constexpr std::uint64_t kLargestExternalFlash = contract::kLargestFlashChip;

constexpr std::uint64_t kBank1End = std::uint64_t{contract::kFlashBank1.Last} + 1;
constexpr std::uint64_t kBank2End = std::uint64_t{contract::kFlashBank2.Last} + 1;
constexpr MemoryRange kMemories[] = {
    {"internal flash bank 1", contract::kFlashBank1.First, kBank1End, kBank1End, "the end of internal flash bank 1"},
    {"internal flash bank 2", contract::kFlashBank2.First, kBank2End, kBank2End, "the end of internal flash bank 2"},
    {"external flash", contract::kMappedFlashBase, contract::kMappedFlashBase + kLargestExternalFlash,
     std::uint64_t{contract::kMappedFlashLast} + 1, "the end of the largest external flash the menu supports (64 MB)"},
};

// The stock firmware's own data fills the external flash's first megabyte; file system
// addresses start above it, at 90100000.
const FlashArea kStockExternalData{contract::kMappedFlashBase, contract::kStockExternalDataEnd,
                                   "kept for the stock firmware"};
// That megabyte is all the stock device's chip holds; an area above it needs a larger one.
constexpr std::uint64_t kStockExternalFlashEnd = contract::kStockExternalDataEnd;
constexpr char kStockChipNote[] =
    " lies past the first 1 MB of the external flash, all that the stock device's chip (JEDEC ID C2 25 34) holds: "
    "it needs a larger chip";

const MemoryRange* MemoryOf(std::uint64_t address) {
    for (const MemoryRange& memory : kMemories)
        if (address >= memory.First && address < memory.WindowEnd) return &memory;
    return nullptr;
}

// An empty area overlaps nothing.
bool Overlap(const FlashArea& a, const FlashArea& b) {
    return a.First < a.End && b.First < b.End && a.First < b.End && b.First < a.End;
}

std::string Described(const FlashArea& area) { return area.Label + " (" + RangeText(area) + ")"; }

// How a warning names an area the patch placed: "the homebrew menu (...)", "the area kept
// for the stock firmware (...)".
std::string DescribedPlaced(const FlashArea& area) {
    return (area.Label == kStockExternalData.Label ? "the area " : "the ") + Described(area);
}

bool Inside(std::uint64_t address, const FlashArea& area) { return address >= area.First && address < area.End; }

std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// One past the last name behind the payload; the payload's end when there are none.
std::uint64_t NamesEnd(std::span<const std::uint8_t> image, const MenuConfig& config, std::uint64_t payloadEnd) {
    const std::uint64_t imageEnd = kFlashBase + image.size();
    std::uint64_t end = payloadEnd;
    for (const FirmwareEntry& row : config.Firmwares) {
        if (row.Addr == 0 || row.NameAddr < payloadEnd || row.NameAddr >= imageEnd) continue;
        const auto name = ReadImageText(image, row.NameAddr, image.size());
        end = std::max(end, std::min<std::uint64_t>(row.NameAddr + name->size() + 1, imageEnd));
    }
    return end;
}

// What the patch itself placed in the image: the stock firmware, the payload and the names;
// and the stock firmware's part of the external flash.
std::vector<FlashArea> PlacedAreas(std::span<const std::uint8_t> image, const MenuConfig& config,
                                   std::size_t payloadLength) {
    const std::uint64_t imageEnd = kFlashBase + image.size();
    const std::uint64_t payloadEnd = std::min<std::uint64_t>(kPayloadAddr + payloadLength, imageEnd);
    const std::uint64_t namesEnd = NamesEnd(image, config, payloadEnd);
    std::vector<FlashArea> areas = {{kFlashBase, std::min<std::uint64_t>(kPayloadAddr, imageEnd), "stock firmware"},
                                    {kPayloadAddr, payloadEnd, "homebrew menu"}};
    if (namesEnd > payloadEnd) areas.push_back({payloadEnd, namesEnd, "names"});
    areas.push_back(kStockExternalData);
    return areas;
}

// The image's bytes behind the last placed one, which nothing uses.
FlashArea ImageTail(std::span<const std::uint8_t> image, const std::vector<FlashArea>& placed) {
    std::uint64_t usedEnd = kFlashBase;
    for (const FlashArea& area : placed)
        if (area.End <= kFlashBase + image.size()) usedEnd = std::max(usedEnd, area.End);
    return {usedEnd, kFlashBase + image.size(), "free to the end of the image"};
}

std::vector<FlashArea> FileSystemAreas(const MenuConfig& config) {
    std::vector<FlashArea> areas;
    for (std::size_t i = 0; i < config.FileSystems.size(); ++i) {
        const FileSystemEntry& row = config.FileSystems[i];
        if (row.Addr != 0)
            areas.push_back({row.Addr, std::uint64_t{row.Addr} + row.Size, "file system " + std::to_string(i + 1)});
    }
    return areas;
}

// Each firmware row reaches from its vector table up to the next area that starts behind
// it, or to its memory's end.
std::vector<FlashArea> FirmwareAreas(const MenuConfig& config, const std::vector<FlashArea>& others) {
    std::vector<FlashArea> areas;
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i) {
        const std::uint32_t addr = config.Firmwares[i].Addr;
        const MemoryRange* memory = MemoryOf(addr);
        if (addr == 0 || memory == nullptr) continue;
        std::uint64_t end = std::max<std::uint64_t>(memory->End, addr);
        for (const FlashArea& other : others)
            if (other.First > addr) end = std::min(end, other.First);
        for (std::size_t j = 0; j < config.Firmwares.size(); ++j)
            if (config.Firmwares[j].Addr > addr) end = std::min<std::uint64_t>(end, config.Firmwares[j].Addr);
        areas.push_back({addr, end, "firmware " + std::to_string(i + 1)});
    }
    return areas;
}

// The areas that start in the memory, in address order, with the gaps between them free;
// no free space is shown beyond the memory's end.
FlashMemory Layout(const MemoryRange& range, const std::vector<FlashArea>& all) {
    std::vector<FlashArea> inside;
    for (const FlashArea& area : all)
        if (MemoryOf(area.First) == &range) inside.push_back(area);
    std::stable_sort(inside.begin(), inside.end(),
                     [](const FlashArea& a, const FlashArea& b) { return a.First < b.First; });
    FlashMemory memory{range.Name, range.First, range.End, {}};
    std::uint64_t cursor = range.First;
    for (const FlashArea& area : inside) {
        if (std::min(area.First, range.End) > cursor)
            memory.Areas.push_back({cursor, std::min(area.First, range.End), "free"});
        memory.Areas.push_back(area);
        cursor = std::max(cursor, area.End);
    }
    if (cursor < range.End) memory.Areas.push_back({cursor, range.End, "free"});
    return memory;
}

std::vector<std::string> Warnings(const std::vector<FlashArea>& placed, const std::vector<FlashArea>& fileSystems,
                                  const MenuConfig& config) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < fileSystems.size(); ++i) {
        const FlashArea& area = fileSystems[i];
        const MemoryRange* memory = MemoryOf(area.First);
        if (memory == nullptr)
            warnings.push_back(Described(area) + " lies outside the internal and external flash");
        else if (area.End > memory->End)
            warnings.push_back(Described(area) + " runs past " + Hex8(static_cast<std::uint32_t>(memory->End - 1)) +
                               ", " + memory->EndNote);
        for (const FlashArea& other : placed)
            if (Overlap(area, other)) warnings.push_back(Described(area) + " overlaps " + DescribedPlaced(other));
        for (std::size_t j = i + 1; j < fileSystems.size(); ++j)
            if (Overlap(area, fileSystems[j]))
                warnings.push_back(Described(area) + " and " + Described(fileSystems[j]) + " overlap");
    }
    // Within the largest chip, but beyond the stock device's one.
    for (const FlashArea& area : fileSystems) {
        const MemoryRange* memory = MemoryOf(area.First);
        if (memory != nullptr && memory->First == kStockExternalData.First && area.End > kStockExternalFlashEnd &&
            area.End <= memory->End)
            warnings.push_back(Described(area) + kStockChipNote);
    }
    // A firmware row starts a program at its address: inside an area the patch placed, a
    // file system or an earlier row's image, it would start something else.
    for (std::size_t i = 0; i < config.Firmwares.size(); ++i) {
        const std::uint32_t addr = config.Firmwares[i].Addr;
        if (addr == 0) continue;
        const std::string row = "firmware " + std::to_string(i + 1) + " at " + Hex8(addr) + " lies inside ";
        for (const FlashArea& area : placed)
            if (Inside(addr, area)) warnings.push_back(row + DescribedPlaced(area));
        for (const FlashArea& area : fileSystems)
            if (Inside(addr, area)) warnings.push_back(row + Described(area));
        for (std::size_t j = 0; j < i; ++j)
            if (config.Firmwares[j].Addr == addr)
                warnings.push_back(row + "firmware " + std::to_string(j + 1) + ", which starts there too");
    }
    for (std::string& warning : warnings) warning = Capitalised(warning);
    return warnings;
}

}  // namespace

FlashMap BuildFlashMap(std::span<const std::uint8_t> image, std::size_t payloadLength) {
    const MenuConfig config = ReadMenuConfig(image);
    const std::vector<FlashArea> placed = PlacedAreas(image, config, payloadLength);
    const std::vector<FlashArea> fileSystems = FileSystemAreas(config);
    std::vector<FlashArea> all = placed;
    if (const FlashArea tail = ImageTail(image, placed); tail.End > tail.First) all.push_back(tail);
    all.insert(all.end(), fileSystems.begin(), fileSystems.end());
    const std::vector<FlashArea> firmwares = FirmwareAreas(config, all);
    all.insert(all.end(), firmwares.begin(), firmwares.end());

    FlashMap map;
    for (const MemoryRange& memory : kMemories) map.Memories.push_back(Layout(memory, all));
    map.Warnings = Warnings(placed, fileSystems, config);
    for (std::string& warning : FirmwareWarnings(image, config)) map.Warnings.push_back(std::move(warning));
    return map;
}

std::string RangeText(const FlashArea& area) {
    const std::string first = Hex8(static_cast<std::uint32_t>(area.First));
    if (area.End <= area.First) return first;
    // An area may run past 4 GB; its last address then needs a ninth digit.
    const std::uint64_t last = area.End - 1;
    const std::string lastText =
        last > 0xFFFFFFFF ? "1" + Hex8(static_cast<std::uint32_t>(last)) : Hex8(static_cast<std::uint32_t>(last));
    return first + "-" + lastText;
}

std::string SizeText(std::uint64_t bytes) {
    if (bytes != 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes != 0 && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace quillmark
