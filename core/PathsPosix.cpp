// POSIX part of the paths: the XDG folders under the user's home, the program from /proc.
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "Paths.h"

namespace quillmark {

std::string HomeFolder() {
    // Only an absolute folder is a home folder: a relative one would count from wherever
    // the program was started.
    const auto absolute = [](const char* folder) { return folder != nullptr && folder[0] == '/'; };
    std::string home;
    if (const char* variable = std::getenv("HOME"); absolute(variable)) home = variable;
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && absolute(entry->pw_dir)) home = entry->pw_dir;
    }
    if (!home.empty() && home.back() != '/') home += '/';
    return home;
}

std::string UserConfigurationFolder() {
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return std::string(configHome) + "/quillmark";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + ".config/quillmark";
}

std::string UserDataFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
        return std::string(dataHome) + "/quillmark";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + ".local/share/quillmark";
}

std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace quillmark
