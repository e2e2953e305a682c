#pragma once
// Helpers shared by the patcher and command-line tool tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PatchProcedure.h"
#include "Paths.h"
#include "ProcedureHost.h"

namespace quillmark::test {

using Bytes = std::vector<std::uint8_t>;

using quillmark::PathFromUtf8;
using quillmark::Utf8FromPath;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    std::string Path() const { return Utf8FromPath(FPath); }
    std::string File(const std::string& name) const { return Utf8FromPath(FPath / PathFromUtf8(name)); }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path FPath;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// The synthetic stock image of tools/stock-image.
Bytes StockImage();

// A stand-in payload: deterministic bytes with the configuration block as built ("CFG",
// version 1, zero rows) and a zero entry-table data word.
Bytes FakePayload(std::size_t length);

std::uint32_t WordAt(const Bytes& image, std::size_t offset);

// Records every call of the procedure, in order: "busy:1", "log:PATCH ...", "info:DONE";
// the progress apart, as "step done/total".
class RecordingHost : public ProcedureHost {
public:
    void Log(const std::string& line) override { Calls.push_back("log:" + line); }
    void SetBusy(bool busy) override { Calls.push_back(busy ? "busy:1" : "busy:0"); }
    void ShowProgress(const ProcedureProgress& progress) override {
        Progress.push_back(progress.step + (progress.step.empty() ? "" : " ") + std::to_string(progress.done) + "/" +
                           std::to_string(progress.total));
    }
    void ShowInformation(const std::string& text) override { Calls.push_back("info:" + text); }
    std::vector<std::string> Calls;
    std::vector<std::string> Progress;
};

// A host that keeps nothing, for runs whose figures are the point.
class QuietHost : public ProcedureHost {
public:
    void Log(const std::string&) override {}
    void SetBusy(bool) override {}
    void ShowInformation(const std::string&) override {}
};

// The message of the quillmark::Error that the action throws, or "(no error)".
std::string MessageOf(const std::function<void()>& action);

// A command line run through the system's shell: what it wrote to standard output and its
// status as pclose gives it (0 when it succeeded), or -1 and "popen failed".
struct ShellResult {
    int Status;
    std::string Output;
};
ShellResult RunShellCommand(const std::string& command);

// The system's reasons for the file errors the tests provoke: a missing file, and a
// missing folder on the way to a file.
std::string ReasonFileNotFound();
std::string ReasonPathNotFound();

}  // namespace quillmark::test
