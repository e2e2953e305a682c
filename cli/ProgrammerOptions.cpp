#include "ProgrammerOptions.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "Error.h"
#include "FirstStartValues.h"
#include "Platform.h"
#include "VendorLibraryLocation.h"

namespace quillmark::cli {

const std::vector<std::string> kCubeProgOptions = {"cubeprog", "reset-mode"};
const std::vector<std::string> kOpenOcdOptions = {"interface", "openocd"};

int ResetModeIndex(const std::string& name) {
    const auto sameLetter = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (std::size_t index = 0; index < kResetModeNames.size(); ++index)
        if (std::ranges::equal(name, std::string_view(kResetModeNames[index]), sameLetter))
            return static_cast<int>(index);
    return -1;
}

std::string GivenOption(const CommandLine& commandLine, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (commandLine.Options.count(name)) return name;
    return {};
}

void CheckVendorLibraryPresent(const std::string& installFolder) {
    const std::string library = VendorLibraryPath(installFolder);
    if (!platform::IsExistingFile(library))
        throw Error("No STM32CubeProgrammer library at \"" + library +
                    "\"; name the installation folder with --cubeprog DIR, or upload without ST's library "
                    "through OpenOCD with --programmer openocd");
}

}  // namespace quillmark::cli
