// POSIX part of the path rules: the XDG configuration folder and a probe file.
#include <stdlib.h>
#include <unistd.h>

#include "FormPaths.h"
#include "Platform.h"

namespace quillmark {

const char kPathDelimiter = '/';

std::string UserConfigurationFolder() {
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return std::string(configHome) + "/quillmark";
    const std::string home = platform::HomeFolder();
    return home.empty() ? std::string() : home + ".config/quillmark";
}

std::string NoSettingsKeptText() {
    return "The settings are not kept in this run: there is no home folder for them (HOME is not an absolute "
           "folder, and the user has no home in the system's user list). Set HOME or XDG_CONFIG_HOME to keep them.";
}

bool InstalledBySystem(const std::string& executablePath) { return executablePath.starts_with("/usr/"); }

bool FolderTakesNewFiles(const std::string& folder) {
    std::string probe = WithTrailingDelimiter(folder) + ".quillmark-XXXXXX";
    const int file = ::mkstemp(probe.data());
    if (file < 0) return false;
    ::close(file);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace quillmark
