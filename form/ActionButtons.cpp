#include "ActionButtons.h"

#include "FormPaths.h"
#include "Platform.h"
#include "VendorLibraryLocation.h"

namespace quillmark {
namespace {

ActionButton WithReasons(std::vector<std::string> missing) { return {missing.empty(), std::move(missing)}; }

}  // namespace

std::string ActionButton::Tooltip() const {
    std::string text;
    for (const std::string& reason : missing) text += (text.empty() ? "" : "\n") + reason;
    return text;
}

ActionButtons ComputeActionButtons(const std::string& fileInput, const std::string& fileOutput,
                                   const std::string& cubeProgPath) {
    std::vector<std::string> patchMissing;
    if (!NamesExistingFile(fileInput)) patchMissing.push_back("The input file does not exist");
    if (fileOutput.empty()) patchMissing.push_back("No output file is chosen");

    std::vector<std::string> uploadMissing;
    if (!NamesExistingFile(fileOutput)) uploadMissing.push_back("The output file does not exist");
    const std::size_t beforeLibrary = uploadMissing.size();
    if (cubeProgPath.empty())
        uploadMissing.push_back("No STM32CubeProg Path is chosen");
    else if (!NamesExistingFile(VendorLibraryPath(cubeProgPath)))
        uploadMissing.push_back("No programmer library in " + cubeProgPath);
    // Without the vendor library the command-line tool can still upload through OpenOCD.
    if (uploadMissing.size() > beforeLibrary && !platform::FindProgramOnPath("openocd").empty())
        uploadMissing.push_back(
            "OpenOCD is installed: quillmark-cli upload --programmer openocd can upload the same file");

    return {WithReasons(std::move(patchMissing)), WithReasons(std::move(uploadMissing))};
}

}  // namespace quillmark
