#include "PatchProcedure.h"

#include <filesystem>

#include "AtomicFile.h"
#include "Error.h"
#include "FlashMap.h"
#include "MenuConfigWriter.h"
#include "RunProcedure.h"
#include "StockImagePatch.h"

namespace quillmark {

std::string StockCopyNote(const std::string& stockCopy) { return "The stock dump is kept as \"" + stockCopy + "\"."; }

namespace {

// Keeps the input's bytes beside it under the first free name; never replaces a file.
std::string KeepStockCopy(const std::string& input, std::span<const std::uint8_t> image) {
    constexpr int kMaxCopies = 99;
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string name = input + ".stock" + (copy > 1 ? "-" + std::to_string(copy) : "");
        if (CreateFileExclusively(name, image)) return name;
    }
    throw Error("Cannot keep the stock dump beside \"" + input + "\": " + std::to_string(kMaxCopies) +
                " copies exist already");
}

PatchOutcome PatchFile(const PatchFields& fields, std::span<const std::uint8_t> payload) {
    PatchOutcome outcome;
    outcome.Image = ReadWholeFile(fields.FileInput);
    CheckStockImage(outcome.Image, payload);
    const MenuConfigRows rows = ParseMenuConfigRows(fields);
    if (NamesTheSameFile(fields.FileInput, fields.FileOutput))
        outcome.StockCopy = KeepStockCopy(fields.FileInput, outcome.Image);
    PatchImage(outcome.Image, payload, rows);
    WriteFileAtomicallyOrInPlace(fields.FileOutput, outcome.Image);
    return outcome;
}

// "DONE", the note of a kept stock dump, then each warning about colliding areas, each on
// a line of its own.
std::string DoneText(const PatchOutcome& outcome, const std::vector<std::string>& warnings) {
    std::string text = "DONE";
    if (!outcome.StockCopy.empty()) text += "\n" + StockCopyNote(outcome.StockCopy);
    for (const std::string& warning : warnings) text += "\n" + warning;
    return text;
}

}  // namespace

PatchOutcome RunPatchProcedure(const PatchFields& fields, std::span<const std::uint8_t> payload, ProcedureHost& host) {
    PatchOutcome outcome;
    std::vector<std::string> warnings;
    RunProcedure(
        host,
        [&] {
            host.Log("PATCH ...");
            outcome = PatchFile(fields, payload);
            warnings = BuildFlashMap(outcome.Image, payload.size()).Warnings;
            host.Log("");
            host.Log("DONE");
        },
        [&] { return DoneText(outcome, warnings); });
    return outcome;
}

}  // namespace quillmark
