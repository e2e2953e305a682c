#include "PatchProcedure.h"

#include <exception>

#include "AtomicFile.h"
#include "Error.h"
#include "FlashMap.h"
#include "MenuConfigWriter.h"
#include "StockImagePatch.h"

namespace quillmark {
namespace {

// Gives the patched image as written.
std::vector<std::uint8_t> PatchFile(const PatchFields& fields, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> image = ReadWholeFile(fields.FileInput);
    CheckStockImage(image);
    const MenuConfigRows rows = ParseMenuConfigRows(fields);
    PatchImage(image, payload, rows);
    WriteFileAtomicallyOrInPlace(fields.FileOutput, image);
    return image;
}

// "DONE", then each warning about colliding areas on a line of its own.
std::string DoneText(const std::vector<std::string>& warnings) {
    std::string text = "DONE";
    for (const std::string& warning : warnings) text += "\n" + warning;
    return text;
}

void ReportFailure(ProcedureHost& host, const std::string& message) {
    host.SetBusy(false);
    host.LogFailure(message);
}

}  // namespace

void RunPatchProcedure(const PatchFields& fields, std::span<const std::uint8_t> payload, ProcedureHost& host) {
    host.SetBusy(true);
    std::vector<std::string> warnings;
    try {
        host.Log("PATCH ...");
        warnings = BuildFlashMap(PatchFile(fields, payload), payload.size()).Warnings;
        host.Log("");
        host.Log("DONE");
    } catch (const Error& error) {
        ReportFailure(host, error.what());
        throw;
    } catch (const std::exception& error) {
        // Anything else (out of memory) reaches the caller as the one error kind, too.
        ReportFailure(host, error.what());
        throw Error(error.what());
    }
    host.SetBusy(false);
    host.ShowInformation(DoneText(warnings));
}

}  // namespace quillmark
