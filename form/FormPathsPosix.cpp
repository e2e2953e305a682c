// POSIX part of the path rules: the settings file's places and a probe file.
#include <unistd.h>

#include "FormPaths.h"
#include "Paths.h"

namespace quillmark {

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
