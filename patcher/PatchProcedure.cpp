#include "PatchProcedure.h"

#include <exception>

#include "AtomicFile.h"
#include "Error.h"
#include "MenuConfigWriter.h"
#include "StockImagePatch.h"

namespace quillmark {
namespace {

void PatchFile(const PatchFields& fields, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> image = ReadWholeFile(fields.FileInput);
    CheckStockImage(image);
    const MenuConfigRows rows = ParseMenuConfigRows(fields);
    PatchImage(image, payload, rows);
    WriteFileAtomically(fields.FileOutput, image);
}

void ReportFailure(ProcedureHost& host, const std::string& message) {
    host.SetBusy(false);
    host.LogFailure(message);
}

}  // namespace

void RunPatchProcedure(const PatchFields& fields, std::span<const std::uint8_t> payload, ProcedureHost& host) {
    host.SetBusy(true);
    try {
        host.Log("PATCH ...");
        PatchFile(fields, payload);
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
    host.ShowInformation("DONE");
}

}  // namespace quillmark
