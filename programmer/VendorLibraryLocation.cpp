#include "VendorLibraryLocation.h"

#include "Paths.h"
#include "Platform.h"

namespace quillmark {

namespace {

// Where the vendor's installer puts the library on each platform.
#if defined(_WIN32)
constexpr const char* kLibraryInInstallation = "bin\\CubeProgrammer_API.dll";
#elif defined(__APPLE__)
constexpr const char* kLibraryInInstallation = "lib/libCubeProgrammer_API.dylib";
#else
constexpr const char* kLibraryInInstallation = "lib/libCubeProgrammer_API.so";
#endif

// The folder, absolute, with one trailing path delimiter, added only when missing.
std::string AbsoluteFolder(const std::string& folder) {
    std::string absolute = platform::AbsolutePath(folder);
    if (absolute.empty() || !IsPathDelimiter(absolute.back())) absolute += kPathDelimiter;
    return absolute;
}

}  // namespace

std::string VendorLibraryPath(const std::string& installFolder) {
    return AbsoluteFolder(installFolder) + kLibraryInInstallation;
}

std::string VendorLoadersPath(const std::string& installFolder) { return AbsoluteFolder(installFolder) + "bin"; }

std::string FirstInstallationWithLibrary(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (platform::IsExistingFile(VendorLibraryPath(folder))) return folder;
    return folders.empty() ? std::string() : folders.front();
}

std::string DefaultCubeProgPath() {
#if defined(_WIN32)
    return "C:\\Program Files\\STMicroelectronics\\STM32Cube\\STM32CubeProgrammer\\";
#else
    // The per-user install first, when the user's home folder is known, then the
    // system-wide one.
    std::vector<std::string> candidates;
    if (const std::string home = HomeFolder(); !home.empty())
        candidates.push_back(home + "STMicroelectronics/STM32Cube/STM32CubeProgrammer/");
    candidates.push_back("/usr/local/STMicroelectronics/STM32Cube/STM32CubeProgrammer/");
    return FirstInstallationWithLibrary(candidates);
#endif
}

}  // namespace quillmark
