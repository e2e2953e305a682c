#pragma once
// Helpers shared by the patcher and command-line tool tests.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PatchProcedure.h"
#include "ProcedureHost.h"

namespace quillmark::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path path_;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// The synthetic stock image of tools/stock-image.
Bytes StockImage();

// A stand-in payload: deterministic bytes with the configuration block as built ("CFG",
// version 1, zero rows) and a zero entry-table data word.
Bytes FakePayload(std::size_t length);

std::uint32_t WordAt(const Bytes& image, std::size_t offset);

// Records every call of the procedure, in order: "busy:1", "log:PATCH ...", "info:DONE".
class RecordingHost : public ProcedureHost {
public:
    void Log(const std::string& line) override { Calls.push_back("log:" + line); }
    void SetBusy(bool busy) override { Calls.push_back(busy ? "busy:1" : "busy:0"); }
    void ShowInformation(const std::string& text) override { Calls.push_back("info:" + text); }
    std::vector<std::string> Calls;
};

// Sets LC_ALL for the life of the object, so the system encoding follows it.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale();

private:
    std::string previous_;
    bool hadPrevious_;
};

// Files above the limit cannot be written: write() fails with EFBIG, as on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t limit);
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit();

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

}  // namespace quillmark::test
