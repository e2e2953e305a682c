#include "AreaChain.h"

#include <algorithm>

#include "FileRecords.h"
#include "FileSystemImage.h"
#include "HexText.h"
#include "LaunchableFile.h"

namespace quillmark::cli {
namespace {

// The launcher's list holds at most this many entries, firmware rows included.
constexpr std::size_t kLauncherEntries = 100;

void LeaveOut(ChainRecord& record, std::string reason, bool pastArea = false) {
    record.leftOutBecause = std::move(reason);
    record.reachesPastArea = pastArea;
}

// Fills in the name of the record at `record.offset` of an area at `address`, and why the
// launcher passes over it, as far as the area tells.
void JudgeRecord(std::span<const std::uint8_t> area, std::uint32_t address, ChainRecord& record) {
    const std::uint8_t* header = area.data() + record.offset;
    record.dataSize = file_record::DataSize(header);
    if (file_record::Skipped(header)) return LeaveOut(record, "its skip flag is set");
    const std::size_t nameAt = record.offset + file_record::NameOffset(header);
    const auto end = nameAt < area.size() ? std::find(area.begin() + nameAt, area.end(), 0) : area.end();
    if (end == area.end()) return LeaveOut(record, "its name runs past the end of the area", true);
    record.name.assign(area.begin() + nameAt, end);
    if (std::string problem = fsimage::NameProblem(record.name); !problem.empty())
        return LeaveOut(record, std::move(problem));
    const std::uint32_t offset = file_record::DataOffset(header), size = record.dataSize;
    if (offset > area.size() || size > area.size() - offset)
        return LeaveOut(
            record,
            "its contents (" + std::to_string(size) + " bytes at +" + Hex8(offset) + ") run past the end of the area",
            true);
    if (std::uint64_t{address} + offset + size > 0x100000000ull)
        return LeaveOut(record, "its contents lie beyond the end of the address space");
    if (!ContentsInFlash(address + offset, size, fsimage::kLargestFlash))
        return LeaveOut(record, "its contents do not lie in the flash window that holds them");
    if (const std::string refused = fsimage::ContentsProblem(record.name, area.subspan(offset, size)); !refused.empty())
        LeaveOut(record, "the launch would refuse it: " + refused);
}

}  // namespace

AreaChain WalkAreaChain(std::span<const std::uint8_t> area, std::uint32_t address) {
    AreaChain chain;
    std::size_t at = 0;
    for (; at + 4 <= area.size() && ReadLE32(area.data() + at) == file_record::kMagic;) {
        chain.end = static_cast<std::uint32_t>(at);
        if (area.size() - at < file_record::kHeaderSize) {
            chain.brokenBecause = "the record runs past the end of the area; the launcher's walk stops here";
            return chain;
        }
        ChainRecord& record = chain.records.emplace_back();
        record.offset = static_cast<std::uint32_t>(at);
        JudgeRecord(area, address, record);
        if (record.leftOutBecause.empty() && ++chain.listed > kLauncherEntries) {
            --chain.listed;
            LeaveOut(record, "the launcher lists 100 entries at most");
        }
        const std::uint32_t length = file_record::Length(area.data() + at);
        if (length == 0) {
            chain.brokenBecause = "a record length of 0; the launcher's walk stops here";
            return chain;
        }
        at += length;
    }
    chain.end = static_cast<std::uint32_t>(at);
    if (!chain.records.empty() && at + 4 > area.size())
        chain.brokenBecause =
            "the chain runs past the end of the area; the launcher's walk goes on into whatever follows it in flash";
    return chain;
}

}  // namespace quillmark::cli
