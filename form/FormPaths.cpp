#include "FormPaths.h"

#include <filesystem>

#include "Paths.h"

namespace quillmark {
namespace {

std::string FileNameOf(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsPathDelimiter(path[nameStart - 1])) --nameStart;
    return path.substr(nameStart);
}

// The delimiter stays at the end, so "/tool" gives "/" and not an empty folder; a bare name gives
// the current folder.
std::string FolderOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    if (name.size() == path.size()) return ".";
    return path.substr(0, path.size() - name.size());
}

// A program built here and started where the build put it: the build folder, which holds
// CMake's cache, is the program folder's parent.
bool InBuildTree(const std::string& executablePath) {
    std::error_code error;
    const std::filesystem::path folder = PathFromUtf8(FolderOf(executablePath));
    return std::filesystem::is_regular_file(folder / ".." / "CMakeCache.txt", error);
}

}  // namespace

std::string SettingsPathFor(const std::string& executablePath) {
    // A dot inside a folder name is no extension: in "/opt/app.d/tool" the last dot lies before
    // the name starts, so ".ini" is appended.
    const std::size_t nameStart = executablePath.size() - FileNameOf(executablePath).size();
    const std::size_t dot = executablePath.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) return executablePath.substr(0, dot) + ".ini";
    return executablePath + ".ini";
}

std::string SettingsFileLocation(const std::string& executablePath) {
    const std::string beside = SettingsPathFor(executablePath);
    const std::string configuration = UserConfigurationFolder();
    const std::string inConfiguration =
        configuration.empty() ? std::string() : WithTrailingDelimiter(configuration) + FileNameOf(beside);
    // Settings beside a program in the build tree would go when the build folder goes.
    if (InBuildTree(executablePath) || InstalledBySystem(executablePath)) return inConfiguration;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(PathFromUtf8(beside), error);
    if (std::filesystem::exists(status) || FolderTakesNewFiles(FolderOf(beside))) return beside;
    return inConfiguration;
}

bool NamesExistingFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

}  // namespace quillmark
