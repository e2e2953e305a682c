// The platform layer on Linux and macOS.
#include "Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Unicode.h"

namespace quillmark::platform {

std::string GetWorkingDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool ChangeWorkingDirectory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

bool OpenedFileSize(const std::string& path, std::uint64_t& size, std::string& reason) {
    // O_NONBLOCK: a named pipe must not make the open wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat status {};
    const bool statted = fstat(fd, &status) == 0;
    const int error = statted ? (S_ISDIR(status.st_mode) ? EISDIR : 0) : errno;
    close(fd);
    if (error != 0) {
        reason = std::strerror(error);
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool IsExistingFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::string current = GetWorkingDirectory();
    return current.empty() || current.back() == '/' ? current + path : current + '/' + path;
}

std::string PathForAnsiProgram(const std::string& path) { return path; }

std::string FindProgramOnPath(const std::string& name) {
    // Only absolute entries count: an empty or relative one would run whatever program of
    // the name lies in the folder the user happens to be in.
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string folder = path.substr(start, end - start);
        const std::string candidate = folder + (folder.ends_with('/') ? "" : "/") + name;
        if (folder.starts_with('/') && IsExistingFile(candidate) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// head(1) in any POSIX shell.
std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to) {
    return "head -c " + std::to_string(count) + " " + std::string(from) + " > " + std::string(to);
}

void DebugOutput(std::wstring_view line) {
    if (!DebugSwitchOn()) return;
    std::fprintf(stderr, "%s\n", Utf8FromWide(line).c_str());
}

}  // namespace quillmark::platform
