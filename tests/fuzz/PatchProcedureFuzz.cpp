// The patch procedure on any field texts, payload length, input file and kind of output
// path. Whatever happens: no write outside the image (the sanitizers watch), no temporary
// file left behind, the output either complete or as it was before the run, and an input
// that the output replaces kept beside it.
//
// Input: a first line "<input> <payload length> <output>", then the sixteen field texts one
// a line (file system rows 1-4: address, size; firmware rows 1-4: address, name), then, for
// the input "raw", the bytes of the input file.
//   <input>   stock: the stock image   raw: the bytes behind the field lines
//   <output>  new: a file not there yet   old: an existing file   same: the input file
//             nofolder: a file in a missing folder   dir: an existing folder
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Error.h"
#include "FuzzTarget.h"
#include "MenuConfigWriter.h"
#include "PatchProcedure.h"
#include "PatchTable.h"
#include "PayloadLayout.h"
#include "TestSupport.h"

namespace {

using quillmark::fuzz::Require;
using quillmark::test::Bytes;

constexpr std::size_t kMaxPayloadLength = 0x7000;  // a little more than the room behind 0x1A000
const Bytes kOldOutput(100, 0x5A);

struct Scenario {
    std::string input = "stock";
    std::size_t payloadLength = 8732;
    std::string output = "new";
    quillmark::PatchFields fields;
    Bytes rawInput;
};

Scenario ReadScenario(const std::uint8_t* data, std::size_t size) {
    Scenario scenario;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    const auto nextLine = [&] {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        std::string line = position < text.size() ? text.substr(position, end - position) : std::string();
        position = std::min(end + 1, text.size());
        return line;
    };
    std::istringstream header(nextLine());
    header >> scenario.input >> scenario.payloadLength >> scenario.output;
    if (scenario.input != "raw") scenario.input = "stock";
    if (scenario.output != "old" && scenario.output != "same" && scenario.output != "nofolder" &&
        scenario.output != "dir")
        scenario.output = "new";
    scenario.payloadLength = std::min(scenario.payloadLength, kMaxPayloadLength);
    auto& f = scenario.fields;
    for (std::size_t row = 0; row < 4; ++row) {
        f.FileSystemAddr[row] = nextLine();
        f.FileSystemSize[row] = nextLine();
    }
    for (std::size_t row = 0; row < 4; ++row) {
        f.FirmwareAddr[row] = nextLine();
        f.FirmwareName[row] = nextLine();
    }
    scenario.rawInput.assign(text.begin() + static_cast<std::ptrdiff_t>(position), text.end());
    return scenario;
}

// A payload too short for its configuration block is all zeros; the procedure refuses it.
Bytes Payload(std::size_t length) {
    return length >= quillmark::kMenuConfigEnd ? quillmark::test::FakePayload(length) : Bytes(length, 0);
}

const Bytes& Stock() {
    static const Bytes stock = quillmark::test::StockImage();
    return stock;
}

bool IsPatchWordByte(std::size_t offset) {
    static const std::vector<bool> patched = [] {
        std::vector<bool> bytes(quillmark::kPayloadImageOffset);
        for (const auto& patch : quillmark::kPatchTable)
            for (std::size_t i = 0; i < 4; ++i) bytes[patch.ImageOffset + i] = true;
        return bytes;
    }();
    return patched[offset];
}

// The configuration rows and the entry-table data word are the only payload bytes a run
// changes.
bool IsWrittenPayloadByte(std::size_t offset) {
    return (offset >= quillmark::kEntryDataWordOffset && offset < quillmark::kEntryDataWordOffset + 4) ||
           (offset >= quillmark::kFileSystemRowsOffset && offset < quillmark::kMenuConfigEnd);
}

void CheckCompleteOutput(const Bytes& input, const Bytes& output, const Bytes& payload,
                         const quillmark::PatchFields& fields) {
    Require(output.size() == input.size(), "the output has the input's length");
    const std::size_t payloadEnd = quillmark::kPayloadImageOffset + payload.size();
    const std::size_t namesEnd = payloadEnd + quillmark::ParseMenuConfigRows(fields).NamesAreaLength();
    for (std::size_t i = 0; i < quillmark::kPayloadImageOffset; ++i)
        Require(output[i] == input[i] || IsPatchWordByte(i), "only the patch words change below the payload");
    for (std::size_t i = 0; i < payload.size(); ++i)
        Require(output[quillmark::kPayloadImageOffset + i] == payload[i] || IsWrittenPayloadByte(i),
                "the payload is copied whole");
    Require(std::equal(output.begin() + static_cast<std::ptrdiff_t>(namesEnd), output.end(),
                       input.begin() + static_cast<std::ptrdiff_t>(namesEnd)),
            "the bytes behind the names stay");
}

void CheckHostCalls(const std::vector<std::string>& calls, const std::string& message) {
    Require(calls.size() >= 2 && calls[0] == "busy:1" && calls[1] == "log:PATCH ...", "the run starts busy");
    Require(std::count(calls.begin(), calls.end(), "busy:0") == 1, "the busy state ends once");
    // A success closes with "DONE" and, on lines of their own, any warnings of its flash map.
    const bool closesDone = calls.back() == "info:DONE" || calls.back().starts_with("info:DONE\n");
    const std::vector<std::string> ending =
        message.empty() ? std::vector<std::string>{"log:", "log:DONE", "busy:0", calls.back()}
                        : std::vector<std::string>{"busy:0", "log:", "log:ERROR", "log:", "log:" + message};
    Require(calls.size() >= ending.size() + 2 && std::equal(ending.rbegin(), ending.rend(), calls.rbegin()) &&
                (!message.empty() || closesDone),
            "the run ends with its report", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scenario scenario = ReadScenario(data, size);
    const quillmark::test::TempFolder folder;
    const std::string inputPath = folder.File("in.bin");
    const Bytes& input = scenario.input == "raw" ? scenario.rawInput : Stock();
    quillmark::test::WriteBytes(inputPath, input);

    std::set<std::string> entriesBefore{"in.bin"};
    std::string outputPath = folder.File("out.bin");
    if (scenario.output == "old") {
        quillmark::test::WriteBytes(outputPath, kOldOutput);
        entriesBefore.insert("out.bin");
    } else if (scenario.output == "same") {
        outputPath = inputPath;
    } else if (scenario.output == "nofolder") {
        outputPath = folder.File("missing/out.bin");
    } else if (scenario.output == "dir") {
        std::filesystem::create_directory(outputPath);
        entriesBefore.insert("out.bin");
    }
    scenario.fields.FileInput = inputPath;
    scenario.fields.FileOutput = outputPath;

    const Bytes payload = Payload(scenario.payloadLength);
    quillmark::test::RecordingHost host;
    std::string message;
    try {
        quillmark::RunPatchProcedure(scenario.fields, payload, host);
    } catch (const quillmark::Error& error) {
        message = error.what();
        Require(!message.empty(), "a failure has a message");
    }
    CheckHostCalls(host.Calls, message);

    std::set<std::string> entriesAfter = entriesBefore;
    if (message.empty() && scenario.output == "new") entriesAfter.insert("out.bin");
    // Before the output replaces the input, the stock dump is kept beside it.
    if (message.empty() && scenario.output == "same") {
        entriesAfter.insert("in.bin.stock");
        Require(quillmark::test::ReadBytes(folder.File("in.bin.stock")) == input, "the kept copy is the input");
    }
    const auto entries = folder.Entries();
    Require(std::set<std::string>(entries.begin(), entries.end()) == entriesAfter,
            "no file but the output appears, no temporary file stays", message);

    if (message.empty()) {
        CheckCompleteOutput(input, quillmark::test::ReadBytes(outputPath), payload, scenario.fields);
    } else {
        Require(quillmark::test::ReadBytes(inputPath) == input, "a failed run keeps the input");
        if (scenario.output == "old")
            Require(quillmark::test::ReadBytes(outputPath) == kOldOutput, "a failed run keeps the old output");
    }
    return 0;
}
