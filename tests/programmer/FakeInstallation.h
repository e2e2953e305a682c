#pragma once
// A temporary STM32CubeProgrammer installation folder laid out like the vendor's, holding a
// copy of one of the project's test doubles of the vendor library beside the shared
// library that the sibling variant needs, with the scenario that double follows and the
// log of the calls it received.
#include <memory>
#include <string>
#include <vector>

namespace quillmark::test {

class TempFolder;

// The built doubles (see tools/cubeprog-double).
extern const char* const kFullDouble;
extern const char* const kPartialDouble;  // lacks downloadFile and reset
extern const char* const kEmptyDouble;    // lacks every entry point
// Needs the sibling library from its own folder and has no RUNPATH to find it.
extern const char* const kSiblingDouble;
#ifdef _WIN32
// A DLL of the sibling's file name that names itself "planted" where the double names its
// sibling.
extern const char* const kPlantedSibling;
#else
// Libraries whose siblings the loader must find: the library, then its siblings.
struct SiblingLayout {
    const char* library;
    std::vector<std::string> siblings;
};
// A sibling that uses a symbol of the library that needs it; the library carries RUNPATH
// $ORIGIN, or none.
extern const SiblingLayout kUnderlinkedLayout;
extern const SiblingLayout kUnderlinkedWithoutRunpathLayout;
// Two siblings that need each other; the library carries RUNPATH $ORIGIN.
extern const SiblingLayout kCycleLayout;
// A sibling without SONAME; the library carries no RUNPATH.
extern const SiblingLayout kSonamelessLayout;
// The built file that is the sibling without SONAME.
extern const char* const kSonamelessSibling;
#endif
// The full path of the double of the openocd program (see tools/openocd-double).
std::string OpenOcdDouble();

// Where the vendor puts its library: lib/libCubeProgrammer_API.so on Linux,
// bin\CubeProgrammer_API.dll on Windows.
extern const char* const kLibraryFolderName;
extern const char* const kLibraryFileName;
// The file name of the library that the sibling variant needs.
std::string SiblingFileName();
// Where the library of an installation in `folder` lies.
std::string LibraryPathUnder(const std::string& folder);

class FakeInstallation {
public:
    explicit FakeInstallation(const std::string& doubleLibrary = kFullDouble);
#ifndef _WIN32
    explicit FakeInstallation(const SiblingLayout& layout);
#endif
    ~FakeInstallation();
    FakeInstallation(const FakeInstallation&) = delete;
    FakeInstallation& operator=(const FakeInstallation&) = delete;

    // The installation folder, without and with its trailing delimiter.
    std::string Folder() const { return FFolder; }
    // The folder that holds the installation folder, and the installation folder's name
    // in it: the relative path from there.
    std::string ParentFolder() const;
    std::string Name() const;
    std::string FolderWithDelimiter() const;
    // Where the library lies and the folder that holds it (no trailing delimiter).
    std::string LibraryPath() const { return InLibraryFolder(kLibraryFileName); }
    std::string LibraryFolder() const { return FilePath(kLibraryFolderName); }
    std::string InLibraryFolder(const std::string& name) const;
    // The shared library that the sibling variant needs, beside the double.
    std::string SiblingPath() const { return InLibraryFolder(SiblingFileName()); }
    // A path for test files inside the temporary folder (the platform's delimiters).
    std::string FilePath(const std::string& name) const;

    // Adds a "key value" line to the double's scenario.
    void Set(const std::string& key, const std::string& value);
    // The calls the double logged so far, one line each.
    std::vector<std::string> Calls() const;
    // Forgets the calls logged so far.
    void ClearCalls();
    // Gives the double a flash file that holds `image` (the device's flash from 08000000,
    // two banks of 1 MB, erased past the image).
    void HoldImage(const std::vector<unsigned char>& image);
    std::string FlashPath() const { return FilePath("flash.bin"); }
    // Where uploads keep their backups: the installation sets the user's data folder
    // inside its own.
    std::string BackupFolder() const;

private:
    std::unique_ptr<TempFolder> FTemporary;
    std::string FFolder;
    std::string FScenarioPath;
    std::string FLogPath;
};

// Makes a folder the current directory for its lifetime.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::string FSaved;
};

// Writes a file of `size` bytes.
void WriteFile(const std::string& path, std::size_t size);

// Writes a patched image of the synthetic stock image (131072 bytes) with the payload this
// build carries, as upload wants one.
void WritePatchedImage(const std::string& path);

}  // namespace quillmark::test
