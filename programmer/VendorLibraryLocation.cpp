#include "VendorLibraryLocation.h"

#include <filesystem>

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

}  // namespace

std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && platform::IsPathDelimiter(folder.back())) return folder;
    return folder + platform::PathDelimiter();
}

std::string VendorLibraryPath(const std::string& installFolder) {
    return WithTrailingDelimiter(installFolder) + kLibraryInInstallation;
}

bool VendorLibraryPresent(const std::string& installFolder) {
    if (installFolder.empty()) return false;
    const std::string path = VendorLibraryPath(installFolder);
    std::error_code error;
    const auto status = std::filesystem::status(
        std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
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
