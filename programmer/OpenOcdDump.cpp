#include "OpenOcdDump.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "AtomicFile.h"
#include "ChildProcess.h"
#include "DeviceMemoryMap.h"
#include "Error.h"
#include "HexText.h"
#include "ImageParts.h"
#include "OpenOcdCommand.h"
#include "OpenOcdOutput.h"
#include "PrivateCopy.h"
#include "StockImage.h"
#include "UploadProcedure.h"

namespace quillmark {
namespace {

void LogConnect(const std::string& program, const OpenOcdDumpFields& fields, ProcedureHost& host) {
    host.Log("");
    host.Log("OpenOCD connect ... (" + program + ", interface " + fields.Interface + ")");
    host.Log("");
}

// Runs a reading script to its end, each line of OpenOCD's going to `line`. A request to
// stop ends OpenOCD.
void RunReading(const std::string& program, const std::vector<std::string>& arguments, const OpenOcdDumpFields& fields,
                ProcedureHost& host, std::function<void(const std::string&)> line) {
    OpenOcdOutput output(std::move(line));
    const ChildEnding ending = RunChildProcess(
        program, arguments, fields.TimeLimit, [&](std::string_view piece) { output.Add(piece); },
        [&] { return output.Flooded() || host.CancelRequested(); });
    output.Finish();
    if (ending.How == ChildEnding::Kind::Stopped && !output.Flooded())
        throw Error("Dump cancelled: OpenOCD was ended before it had read the flash");
    if (const auto failure = OpenOcdDumpFailure(output, ending, fields.TimeLimit)) throw Error(*failure);
}

std::vector<std::uint8_t> ReadBytesOf(const std::string& path, std::uint32_t size) {
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() != size)
        throw Error("OpenOCD read " + std::to_string(bytes.size()) + " bytes instead of " + std::to_string(size));
    return bytes;
}

std::string CompareLine(std::uint32_t from, std::uint32_t size) {
    return "COMPARE " + Hex8(from) + " - " + Hex8(from + size - 1) + " ...";
}

}  // namespace

std::vector<std::uint8_t> ReadFlashWithOpenOcd(const OpenOcdDumpFields& fields, ProcedureHost& host) {
    const std::string program = OpenOcdProgram(fields.Program);
    LogConnect(program, fields, host);
    host.Log(ReadLine(fields.From, fields.Size));

    // OpenOCD writes what it reads into a file no one else can reach.
    const PrivateCopy file({});
    RunReading(program, OpenOcdDumpArguments(fields.Interface, file.Path(), fields.From, fields.Size), fields, host,
               [](const std::string&) {});
    return ReadBytesOf(file.Path(), fields.Size);
}

std::vector<std::uint8_t> ReadWhereItDiffersWithOpenOcd(const OpenOcdDumpFields& fields,
                                                        std::span<const std::uint8_t> expected, ProcedureHost& host) {
    const std::string program = OpenOcdProgram(fields.Program);
    const auto size = static_cast<std::uint32_t>(expected.size());
    LogConnect(program, fields, host);
    host.Log(CompareLine(fields.From, size));

    // Each sector's expected bytes, as many erased bytes (one file for each length) and an
    // empty file that it is read into when it holds neither, all where no one else can reach
    // them. The stock firmware fills every sector of the image area, so a sector there that
    // differs is read without asking whether it is erased; behind it the flash often is.
    const std::vector<std::uint8_t> erased(kFlashSectorSize, 0xFF);
    std::deque<PrivateCopy> files;
    std::map<std::uint32_t, std::string> erasedPaths;
    std::vector<OpenOcdSectorCompare> sectors;
    for (std::uint32_t at = 0; at < size; at += kFlashSectorSize) {
        const std::uint32_t length = std::min(kFlashSectorSize, size - at);
        const std::uint32_t address = fields.From + at;
        const bool inImageArea = address - contract::kFlashBank1.First < contract::kStockImageLength;
        if (!inImageArea && !erasedPaths.count(length))
            erasedPaths[length] = files.emplace_back(std::span(erased).first(length)).Path();
        const std::string& expectedPath = files.emplace_back(expected.subspan(at, length)).Path();
        const std::string& readPath = files.emplace_back(std::span<const std::uint8_t>()).Path();
        sectors.push_back({expectedPath, inImageArea ? std::string() : erasedPaths[length], readPath, address, length});
    }
    std::vector<std::optional<OpenOcdSectorHolds>> holds(sectors.size());
    RunReading(program, OpenOcdCompareArguments(fields.Interface, sectors), fields, host, [&](const std::string& line) {
        if (line == kOpenOcdReadingStarted) {
            std::vector<unsigned> differing;
            for (unsigned sector = 0; sector < holds.size(); ++sector)
                if (holds[sector] == OpenOcdSectorHolds::Other) differing.push_back(sector);
            if (!differing.empty()) host.Log("READ " + SectorNumbersText(differing) + " ...");
        } else if (const auto told = SectorOfLine(line); told && told->sector < sectors.size()) {
            holds[told->sector] = told->holds;
        }
    });

    // A sector whose CRC-32 is that of the expected bytes, or of erased bytes, is taken to
    // hold them: another content has the same CRC-32 by accident once in 2^32, and none is
    // assumed to be made to collide on purpose. The verify after a write rests on the same
    // CRC-32.
    std::vector<std::uint8_t> held;
    held.reserve(size);
    for (std::size_t sector = 0; sector < sectors.size(); ++sector) {
        const OpenOcdSectorCompare& compare = sectors[sector];
        if (!holds[sector])
            throw Error("OpenOCD ended without telling whether the flash at " + Hex8(compare.address) +
                        " holds the image's bytes");
        std::vector<std::uint8_t> bytes;
        switch (*holds[sector]) {
            case OpenOcdSectorHolds::Expected: {
                const auto own = expected.subspan(compare.address - fields.From, compare.size);
                bytes.assign(own.begin(), own.end());
                break;
            }
            case OpenOcdSectorHolds::Erased:
                bytes.assign(compare.size, 0xFF);
                break;
            case OpenOcdSectorHolds::Other:
                bytes = ReadBytesOf(compare.readPath, compare.size);
                break;
        }
        held.insert(held.end(), bytes.begin(), bytes.end());
    }
    return held;
}

}  // namespace quillmark
