// The platform layer on Linux and macOS.
#include "Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "Common.h"
#include "ElfDependencies.h"
#include "Unicode.h"

namespace quillmark::platform {

namespace {

std::string LoaderReason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "";
}

// The vendor's library may need libraries of its own folder and carry no RUNPATH that
// would lead the loader there. Loads, dependencies first, every library that `path`
// names and `folder` holds, unless the process has one of that name already, as the
// loader itself would take that one. False with the loader's reason when one fails.
bool OpenFolderDependencies(const std::string& path, const std::string& folder,
                            std::set<std::string>& seen, std::vector<LibraryHandle>& opened,
                            std::string& reason) {
    std::ifstream file(path, std::ios::binary);
    for (const std::string& name : ElfNeededLibraries(file)) {
        if (name.find('/') != std::string::npos || !seen.insert(name).second) continue;
        const std::string sibling = folder + name;
        if (!IsExistingFile(sibling)) continue;
        if (LibraryHandle present = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(present);
            continue;
        }
        if (!OpenFolderDependencies(sibling, folder, seen, opened, reason)) return false;
        LibraryHandle library = dlopen(sibling.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            reason = LoaderReason();
            return false;
        }
        opened.push_back(library);
    }
    return true;
}

}  // namespace

LibraryHandle OpenSharedLibrary(const std::string& path, std::string& reason) {
    std::set<std::string> seen;
    std::vector<LibraryHandle> dependencies;
    LibraryHandle library = nullptr;
    if (OpenFolderDependencies(path, DirectoryPart(path), seen, dependencies, reason)) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) reason = LoaderReason();
    }
    // A loaded library keeps what it needs loaded; our own references can go.
    for (auto dependency = dependencies.rbegin(); dependency != dependencies.rend(); ++dependency)
        dlclose(*dependency);
    return library;
}

void* FindSymbol(LibraryHandle library, const char* name) { return dlsym(library, name); }

void CloseSharedLibrary(LibraryHandle library) { dlclose(library); }

std::string GetWorkingDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool ChangeWorkingDirectory(const std::string& directory) {
    return chdir(directory.c_str()) == 0;
}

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
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        // An empty entry is the current directory.
        const std::string folder = path.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (IsExistingFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

bool IsPathDelimiter(char c) { return c == '/'; }

char PathDelimiter() { return '/'; }

std::string HomeFolder() {
    // Only an absolute folder is a home folder: a relative one would count from wherever
    // the program was started.
    const auto absolute = [](const char* folder) { return folder != nullptr && folder[0] == '/'; };
    std::string home;
    if (const char* variable = std::getenv("HOME"); absolute(variable)) home = variable;
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && absolute(entry->pw_dir))
            home = entry->pw_dir;
    }
    if (!home.empty() && home.back() != '/') home += '/';
    return home;
}

// wchar_t holds one UTF-32 code point here.
static_assert(sizeof(wchar_t) == 4);

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) wide += static_cast<wchar_t>(NextUtf8CodePoint(utf8, i));
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (wchar_t c : wide) AppendUtf8(static_cast<char32_t>(c), utf8);
    return utf8;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void DebugOutput(std::wstring_view line) {
    if (!DebugSwitchOn()) return;
    std::fprintf(stderr, "%s\n", Utf8FromWide(line).c_str());
}

}  // namespace quillmark::platform
