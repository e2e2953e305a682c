#include "FakeInstallation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quillmark::test {

const char* const kFullDouble = CUBEPROG_DOUBLE_FULL;
const char* const kPartialDouble = CUBEPROG_DOUBLE_PARTIAL;
const char* const kEmptyDouble = CUBEPROG_DOUBLE_NONE;
const char* const kSiblingDouble = CUBEPROG_DOUBLE_WITH_SIBLING;

namespace fs = std::filesystem;

namespace {

std::string MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillmark-cubeprog-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return fs::canonical(pattern).string();
}

}  // namespace

FakeInstallation::FakeInstallation(const std::string& doubleLibrary)
    : folder_(MakeTemporaryFolder()),
      scenarioPath_(folder_ + "/scenario.txt"),
      logPath_(folder_ + "/calls.log") {
    fs::create_directories(folder_ + "/lib");
    fs::create_directories(folder_ + "/bin");
    fs::copy_file(doubleLibrary, LibraryPath());
    fs::copy_file(CUBEPROG_DOUBLE_SIBLING, SiblingPath());
    std::ofstream(scenarioPath_) << "log " << logPath_ << '\n';
    setenv("QUILLMARK_CUBEPROG_DOUBLE", scenarioPath_.c_str(), 1);
}

FakeInstallation::~FakeInstallation() {
    unsetenv("QUILLMARK_CUBEPROG_DOUBLE");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string FakeInstallation::ParentFolder() const { return fs::path(folder_).parent_path().string(); }

std::string FakeInstallation::Name() const { return fs::path(folder_).filename().string(); }

void FakeInstallation::Set(const std::string& key, const std::string& value) {
    std::ofstream(scenarioPath_, std::ios::app) << key << ' ' << value << '\n';
}

std::vector<std::string> FakeInstallation::Calls() const {
    std::vector<std::string> calls;
    std::ifstream log(logPath_);
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    return calls;
}

void FakeInstallation::ClearCalls() { std::ofstream(logPath_, std::ios::trunc); }

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder)
    : saved_(fs::current_path().string()) {
    fs::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
}

void WriteFile(const std::string& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, '\x5A');
}

}  // namespace quillmark::test
