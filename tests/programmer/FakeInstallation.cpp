#include "FakeInstallation.h"

#include <filesystem>
#include <fstream>

#include "HomebrewMenu.h"
#include "Platform.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

namespace quillmark::test {

const char* const kFullDouble = CUBEPROG_DOUBLE_FULL;
const char* const kPartialDouble = CUBEPROG_DOUBLE_PARTIAL;
const char* const kEmptyDouble = CUBEPROG_DOUBLE_NONE;
const char* const kSiblingDouble = CUBEPROG_DOUBLE_WITH_SIBLING;

namespace fs = std::filesystem;

#ifdef _WIN32
const char* const kPlantedSibling = CUBEPROG_DOUBLE_PLANTED;
#else
const SiblingLayout kUnderlinkedLayout{CUBEPROG_DOUBLE_WITH_UNDERLINKED, {CUBEPROG_DOUBLE_UNDERLINKED}};
// Copies the same sibling as the layout above and differs just in the library, so a different
// outcome is due to the library alone.
const SiblingLayout kUnderlinkedWithoutRunpathLayout{CUBEPROG_DOUBLE_WITH_UNDERLINKED_NO_RUNPATH,
                                                     {CUBEPROG_DOUBLE_UNDERLINKED}};
const SiblingLayout kCycleLayout{CUBEPROG_DOUBLE_WITH_CYCLE, {CUBEPROG_DOUBLE_CYCLE_A, CUBEPROG_DOUBLE_CYCLE_B}};
const SiblingLayout kSonamelessLayout{CUBEPROG_DOUBLE_WITH_SONAMELESS, {CUBEPROG_DOUBLE_SONAMELESS}};
const char* const kSonamelessSibling = CUBEPROG_DOUBLE_SONAMELESS;
#endif

std::string SiblingFileName() { return Utf8FromPath(PathFromUtf8(CUBEPROG_DOUBLE_SIBLING).filename()); }

namespace {

// What every upload through the double meets: a device holding the stock image, and a
// user data folder of the test program's own for the backups the upload keeps.
struct OpenOcdDoubleDevice {
    OpenOcdDoubleDevice() {
        WriteBytes(flash, StockImage());
        SetEnvironment("OPENOCD_DOUBLE_FLASH", flash);
        SetEnvironment("XDG_DATA_HOME", folder.Path());
        SetEnvironment("LOCALAPPDATA", folder.Path());
    }
    TempFolder folder;
    const std::string flash = folder.File("flash.bin");
};

}  // namespace

std::string OpenOcdDouble() {
    static const OpenOcdDoubleDevice device;
    return platform::AbsolutePath(OPENOCD_DOUBLE);
}

std::string LibraryPathUnder(const std::string& folder) {
    return folder + kPathDelimiter + kLibraryFolderName + kPathDelimiter + kLibraryFileName;
}

// The folder as the system names it once it is current, so that it compares equal with
// the current directories the double logs.
FakeInstallation::FakeInstallation(const std::string& doubleLibrary)
    : FTemporary(std::make_unique<TempFolder>()),
      FFolder(Utf8FromPath(fs::canonical(PathFromUtf8(FTemporary->Path())))),
      FScenarioPath(FilePath("scenario.txt")),
      FLogPath(FilePath("calls.log")) {
    fs::create_directories(PathFromUtf8(FilePath("lib")));
    fs::create_directories(PathFromUtf8(FilePath("bin")));
    fs::copy_file(PathFromUtf8(doubleLibrary), PathFromUtf8(LibraryPath()));
    fs::copy_file(PathFromUtf8(CUBEPROG_DOUBLE_SIBLING), PathFromUtf8(SiblingPath()));
    std::ofstream(PathFromUtf8(FScenarioPath)) << "log " << FLogPath << '\n';
    SetEnvironment("QUILLMARK_CUBEPROG_DOUBLE", FScenarioPath);
    // Backups of uploads go into this folder, never the user's own.
#ifdef _WIN32
    SetEnvironment("LOCALAPPDATA", FilePath("data"));
#else
    SetEnvironment("XDG_DATA_HOME", FilePath("data"));
#endif
}

#ifndef _WIN32
FakeInstallation::FakeInstallation(const SiblingLayout& layout) : FakeInstallation(layout.library) {
    for (const std::string& sibling : layout.siblings)
        fs::copy_file(PathFromUtf8(sibling),
                      PathFromUtf8(InLibraryFolder(Utf8FromPath(PathFromUtf8(sibling).filename()))));
}
#endif

FakeInstallation::~FakeInstallation() { ClearEnvironment("QUILLMARK_CUBEPROG_DOUBLE"); }

std::string FakeInstallation::ParentFolder() const { return Utf8FromPath(PathFromUtf8(FFolder).parent_path()); }

std::string FakeInstallation::Name() const { return Utf8FromPath(PathFromUtf8(FFolder).filename()); }

std::string FakeInstallation::FolderWithDelimiter() const { return FFolder + kPathDelimiter; }

std::string FakeInstallation::FilePath(const std::string& name) const { return FFolder + kPathDelimiter + name; }

std::string FakeInstallation::InLibraryFolder(const std::string& name) const {
    return LibraryFolder() + kPathDelimiter + name;
}

void FakeInstallation::Set(const std::string& key, const std::string& value) {
    std::ofstream(PathFromUtf8(FScenarioPath), std::ios::app) << key << ' ' << value << '\n';
}

std::vector<std::string> FakeInstallation::Calls() const {
    std::vector<std::string> calls;
    std::ifstream log(PathFromUtf8(FLogPath));
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    return calls;
}

void FakeInstallation::ClearCalls() { std::ofstream(PathFromUtf8(FLogPath), std::ios::trunc); }

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder) : FSaved(Utf8FromPath(fs::current_path())) {
    fs::current_path(PathFromUtf8(folder));
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    std::error_code ignored;
    fs::current_path(PathFromUtf8(FSaved), ignored);
}

void WriteFile(const std::string& path, std::size_t size) {
    std::ofstream(PathFromUtf8(path), std::ios::binary) << std::string(size, '\x5A');
}

void FakeInstallation::HoldImage(const std::vector<unsigned char>& image) {
    // Both banks of 1 MB, erased past the image.
    std::vector<unsigned char> flash = image;
    flash.resize(0x200000, 0xFF);
    WriteBytes(FlashPath(), flash);
    Set("flash", FlashPath());
}

std::string FakeInstallation::BackupFolder() const {
#ifdef _WIN32
    return FilePath("data") + kPathDelimiter + "Quillmark" + kPathDelimiter + "backups";
#else
    return FilePath("data") + kPathDelimiter + "quillmark" + kPathDelimiter + "backups";
#endif
}

void WritePatchedImage(const std::string& path) {
    const TempFolder folder;
    const std::string stock = folder.File("stock.bin");
    WriteBytes(stock, StockImage());
    RecordingHost host;
    RunPatchProcedure({stock, path, {}, {}, {}, {}}, HomebrewMenuPayload(), host);
}

}  // namespace quillmark::test
