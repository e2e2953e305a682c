#include "Paths.h"

namespace quillmark {

std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && IsPathDelimiter(folder.back())) return folder;
    return folder + kPathDelimiter;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string BackupFolder() {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + kPathDelimiter + "backups";
}

}  // namespace quillmark
