// The launcher's view of any external-flash contents, run in the device model. The input
// is the external flash from 0x90000000, where file system row 1 begins; its last four
// bytes, when there are more than four, also place firmware row 1 in internal flash.
// Per input:
//  - the menu: LAUNCHER is opened (the chain walk builds the list) and its first entry
//    chosen;
//  - the launches: LaunchGwx and LaunchElf on the bytes at 0x90000000.
// Every run ends within its instruction budget and touches no unmapped memory (the model
// raises an error otherwise). A launch writes only the payload's RAM, the stacks, the boot
// mailbox and the destinations a valid image names; a refused one writes no RAM at all.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Error.h"
#include "FuzzTarget.h"
#include "MenuSession.h"

namespace {

using namespace quillmark::sim;
using quillmark::fuzz::Require;
using quillmark::fuzz::Violated;

constexpr std::uint32_t kChipSize = 0x100000;  // 1 MB: the mapped window ends at 0x900FFFFF
constexpr std::uint32_t kImage = ExternalFlashBase;
constexpr std::uint64_t kBudget = 30'000'000;
constexpr std::uint32_t kResetEntry = PayloadCode.base;  // the start routine, entered by every reset

struct Range {
    std::uint64_t first, end;  // [first, end)
    bool Contains(std::uint64_t address) const { return address >= first && address < end; }
    bool Within(const Range& outer) const { return first >= outer.first && end <= outer.end; }
    bool Overlaps(const Range& other) const { return first < other.end && other.first < end; }
};

constexpr Range kRamWindows[] = {
    {Itcm.base, Itcm.End()}, {Dtcm.base, Dtcm.End()}, {AxiSram.base, AxiSram.End()}, {AhbSram.base, AhbSram.End()}};
// Written by every launch: the payload's RAM, the caller's and the launch's stack, the mailbox.
constexpr Range kPayloadRam{PayloadZeroRam.base, PayloadKeptRam.End()};
constexpr Range kCallerStack{CallerState::StackTop - 0x1000, CallerState::StackTop};
constexpr Range kLaunchStack{0x240FFC00, 0x24100000};  // the copy's stack, kept clear by every launch
constexpr Range kMailbox{MailboxMagicAddress, MailboxMagicAddress + 8};

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    std::uint32_t value = 0xFFFFFFFF;  // erased flash behind the input
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A range the image names as a destination: inside one RAM window and clear of the launch
// stack and the mailbox. Anything else is no valid destination, and a launch must not write it.
std::optional<Range> Destination(std::uint32_t first, std::uint32_t size) {
    const Range range{first, std::uint64_t{first} + size};
    const bool inRam = std::any_of(std::begin(kRamWindows), std::end(kRamWindows),
                                   [&](const Range& window) { return range.Within(window); });
    if (!inRam || range.Overlaps(kLaunchStack) || range.Overlaps(kMailbox)) return std::nullopt;
    return range;
}

std::vector<Range> GwxDestinations(const std::vector<std::uint8_t>& flash) {
    std::vector<Range> ranges;
    const std::uint32_t count = Word(flash, 8);
    for (std::uint64_t i = 0; i < count && 0x0C + 16 * i + 16 <= flash.size(); ++i) {
        if (const auto range = Destination(Word(flash, 0x0C + 16 * i), Word(flash, 0x0C + 16 * i + 4)))
            ranges.push_back(*range);
    }
    return ranges;
}

std::vector<Range> ElfDestinations(const std::vector<std::uint8_t>& flash) {
    std::vector<Range> ranges;
    const std::uint64_t table = Word(flash, 0x1C);
    const std::uint32_t count = Word(flash, 0x2C) & 0xFFFF;
    for (std::uint64_t i = 0; i < count && table + 0x20 * i + 0x20 <= flash.size(); ++i) {
        const std::uint64_t header = table + 0x20 * i;
        if (Word(flash, header) != 1) continue;
        if (const auto range = Destination(Word(flash, header + 0x0C), Word(flash, header + 0x10)))
            ranges.push_back(*range);
    }
    return ranges;
}

using Snapshot = std::vector<std::vector<std::uint8_t>>;

Snapshot ReadRam(Device& device) {
    Snapshot ram;
    for (const Range& window : kRamWindows)
        ram.push_back(device.ReadBytes(static_cast<std::uint32_t>(window.first),
                                       static_cast<std::size_t>(window.end - window.first)));
    return ram;
}

// The first RAM address whose byte changed and that lies in none of the ranges.
std::optional<std::uint64_t> StrayWrite(const Snapshot& before, const Snapshot& after,
                                        const std::vector<Range>& allowed) {
    for (std::size_t w = 0; w < before.size(); ++w) {
        for (std::size_t i = 0; i < before[w].size(); ++i) {
            if (before[w][i] == after[w][i]) continue;
            const std::uint64_t address = kRamWindows[w].first + i;
            if (std::none_of(allowed.begin(), allowed.end(), [&](const Range& r) { return r.Contains(address); }))
                return address;
        }
    }
    return std::nullopt;
}

std::string Hex(std::uint64_t value) { return Hex32(static_cast<std::uint32_t>(value)); }

test::DeviceSetup Setup(const std::vector<std::uint8_t>& flash, std::optional<std::uint32_t> firmware) {
    test::DeviceSetup setup;
    setup.externalFlashSize = kChipSize;
    setup.externalFlash = flash;
    setup.rows.FileSystems[0] = quillmark::FileSystemRow{kImage, kChipSize};
    if (firmware) setup.rows.Firmwares[0] = quillmark::FirmwareRow{*firmware, ""};
    return setup;
}

void CheckLaunch(const std::vector<std::uint8_t>& flash, const char* launch, std::vector<Range> destinations) {
    auto device = test::MakeDevice(Setup(flash, std::nullopt));
    device->AddStopAddress(kResetEntry);
    const Snapshot before = ReadRam(*device);
    RunResult result{};
    try {
        result = device->Call(test::PayloadSymbol(launch), {kImage}, kBudget);
    } catch (const quillmark::Error& error) {
        Violated(std::string(launch) + " ends within its budget inside mapped memory", error.what());
    }
    const Snapshot after = ReadRam(*device);
    if (result.stop == RunResult::Stop::Returned) {
        Require(!StrayWrite(before, after, {kCallerStack}), "a refused launch writes nothing", launch);
        return;
    }
    Require(result.stop == RunResult::Stop::StopAddress && device->SystemResets() == 1,
            "a launch ends in a system reset", launch);
    Require(device->Read32(MailboxMagicAddress) == MailboxMagic, "the launch leaves the mailbox magic", launch);
    destinations.insert(destinations.end(), {kPayloadRam, kCallerStack, kLaunchStack, kMailbox});
    if (const auto stray = StrayWrite(before, after, destinations))
        Violated(std::string(launch) + " writes only where it may", "wrote " + Hex(*stray));
}

// Firmware row 1 from the input's last four bytes: bank 1 or 2 by the top bit, any offset.
std::optional<std::uint32_t> FirmwareRow(const std::uint8_t* data, std::size_t size) {
    if (size <= 4) return std::nullopt;
    std::uint32_t selector;
    std::memcpy(&selector, data + size - 4, 4);
    if (selector == 0xFFFFFFFF) return std::nullopt;
    return ((selector & 0x80000000) ? FlashBank2.base : FlashBank1.base) + (selector & 0x3FFFF);
}

void CheckMenu(const std::vector<std::uint8_t>& flash, std::optional<std::uint32_t> firmware) {
    try {
        test::MenuSession session(Setup(flash, firmware), {0xEF, 0x40, 0x14});  // a 1 MB chip
        Device& device = session.Model();
        device.Keys().ClearScript();
        device.Keys().Hold(0, 1, true);
        Require(session.Stock().OpenMenu(kBudget).stop == RunResult::Stop::Paused, "the menu opens");
        device.Keys().Click(KeySelect, true);
        Require(device.Continue(kBudget).stop == RunResult::Stop::Paused, "the launcher opens");
        device.AddStopAddress(kResetEntry);
        device.Keys().Click(KeySelect, true);
        const RunResult::Stop stop = device.Continue(kBudget).stop;
        Require(stop == RunResult::Stop::Paused || stop == RunResult::Stop::StopAddress,
                "choosing an entry redraws the list or starts it");
    } catch (const quillmark::Error& error) {
        Violated("the launcher ends within its budget inside mapped memory", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> flash(data, data + std::min<std::size_t>(size, kChipSize));
    CheckMenu(flash, FirmwareRow(data, size));
    CheckLaunch(flash, "LaunchGwx", GwxDestinations(flash));
    CheckLaunch(flash, "LaunchElf", ElfDestinations(flash));
    return 0;
}
