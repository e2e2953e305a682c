#pragma once
// A temporary STM32CubeProgrammer installation folder laid out like the vendor's, holding a
// copy of one of the project's test doubles of the vendor library, with the scenario that
// double follows and the log of the calls it received.
#include <string>
#include <vector>

namespace quillmark::test {

// The built doubles (see tools/cubeprog-double).
extern const char* const kFullDouble;
extern const char* const kPartialDouble;  // lacks downloadFile and reset
extern const char* const kEmptyDouble;    // lacks every entry point

class FakeInstallation {
public:
    explicit FakeInstallation(const std::string& doubleLibrary = kFullDouble);
    ~FakeInstallation();
    FakeInstallation(const FakeInstallation&) = delete;
    FakeInstallation& operator=(const FakeInstallation&) = delete;

    // The installation folder, without and with its trailing delimiter.
    std::string Folder() const { return folder_; }
    std::string FolderWithDelimiter() const { return folder_ + "/"; }
    // Where the library lies and the folder that holds it (no trailing delimiter).
    std::string LibraryPath() const { return folder_ + "/lib/libCubeProgrammer_API.so"; }
    std::string LibraryFolder() const { return folder_ + "/lib"; }
    // A path for test files inside the temporary folder.
    std::string FilePath(const std::string& name) const { return folder_ + "/" + name; }

    // Adds a "key value" line to the double's scenario.
    void Set(const std::string& key, const std::string& value);
    // The calls the double logged so far, one line each.
    std::vector<std::string> Calls() const;
    // Forgets the calls logged so far.
    void ClearCalls();

private:
    std::string folder_;
    std::string scenarioPath_;
    std::string logPath_;
};

// Writes a file of `size` bytes.
void WriteFile(const std::string& path, std::size_t size);

}  // namespace quillmark::test
