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

ProgrammerChoice ChooseProgrammer(const CommandLine& commandLine) {
    const std::string programmer = OptionOf(commandLine, "programmer", "cubeprog");
    if (programmer != "cubeprog" && programmer != "openocd")
        return {.Problem = "unknown programmer \"" + programmer + "\""};
    const bool openOcd = programmer == "openocd";
    if (const std::string other = GivenOption(commandLine, openOcd ? kCubeProgOptions : kOpenOcdOptions);
        !other.empty())
        return {.Problem = "--" + other + " does not go with --programmer " + programmer};
    int resetMode = 0;
    if (const auto mode = GivenValue(commandLine, "reset-mode")) {
        resetMode = ResetModeIndex(*mode);
        if (resetMode < 0) return {.Problem = "unknown reset mode \"" + *mode + "\""};
    }
    return {openOcd, resetMode, {}};
}

void CheckVendorLibraryPresent(const std::string& installFolder) {
    const std::string library = VendorLibraryPath(installFolder);
    if (!platform::IsExistingFile(library))
        throw Error("No STM32CubeProgrammer library at \"" + library +
                    "\"; name the installation folder with --cubeprog DIR, or upload without ST's library "
                    "through OpenOCD with --programmer openocd");
}

}  // namespace quillmark::cli
