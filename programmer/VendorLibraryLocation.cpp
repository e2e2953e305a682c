#include "VendorLibraryLocation.h"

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

// The folder with one trailing path delimiter, added only when missing.
std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && platform::IsPathDelimiter(folder.back())) return folder;
    return folder + platform::PathDelimiter();
}

}  // namespace

std::string VendorLibraryPath(const std::string& installFolder) {
    return WithTrailingDelimiter(installFolder) + kLibraryInInstallation;
}

std::string VendorLoadersPath(const std::string& installFolder) {
    return WithTrailingDelimiter(installFolder) + "bin";
}

std::string DefaultCubeProgPath() {
#if defined(_WIN32)
    return "C:\\Program Files (x86)\\STMicroelectronics\\STM32Cube\\STM32CubeProgrammer\\";
#else
    // The vendor's installer suggests a folder under the user's home folder.
    return platform::HomeFolder() + "STMicroelectronics/STM32Cube/STM32CubeProgrammer/";
#endif
}

}  // namespace quillmark
