// The programmer's platform layer on Linux and macOS.
#include "ProgrammerPlatform.h"

#include <dlfcn.h>

#include <fstream>
#include <set>
#include <vector>

#include "Common.h"
#include "ElfDependencies.h"
#include "Platform.h"

namespace quillmark::platform {

namespace {

std::string LoaderReason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "";
}

struct Sibling {
    std::string path;
    bool hasSoname;
};

// The libraries of `folder` that `path` needs, directly or through one another,
// dependencies first, leaving out those the process has already under their name (the
// loader itself would take those).
void CollectSiblings(const std::string& path, const std::string& folder, std::set<std::string>& seen,
                     std::vector<Sibling>& siblings) {
    std::ifstream file(path, std::ios::binary);
    for (const std::string& name : ReadElfLibraryNames(file).Needed) {
        if (name.find('/') != std::string::npos || !seen.insert(name).second) continue;
        const std::string sibling = folder + name;
        if (!IsExistingFile(sibling)) continue;
        if (LibraryHandle present = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(present);
            continue;
        }
        CollectSiblings(sibling, folder, seen, siblings);
        std::ifstream siblingFile(sibling, std::ios::binary);
        siblings.push_back({sibling, ReadElfLibraryNames(siblingFile).Soname.has_value()});
    }
}

// True when the loader failed because it found no library of a name that `folder` holds.
// The loader's text begins with the name it could not find; a library's own path has a
// delimiter in it.
bool MissesLibraryOfFolder(const std::string& reason, const std::string& folder) {
    const std::size_t colon = reason.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    const std::string name = reason.substr(0, colon);
    return name.find('/') == std::string::npos && IsExistingFile(folder + name);
}

// The text in single quotes as a POSIX shell reads it back.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Why a preloaded sibling without SONAME cannot help, and how to let the loader find it
// instead; empty when every sibling has a SONAME.
std::string SonameAdvice(const std::vector<Sibling>& siblings, const std::string& folder) {
    std::string names;
    for (const Sibling& sibling : siblings)
        if (!sibling.hasSoname) names += (names.empty() ? "" : ", ") + sibling.path;
    if (names.empty()) return names;
    return "\r\n\r\nThe loader cannot match " + names +
           " to the name the library needs, as it has no SONAME. Start the program with LD_LIBRARY_PATH=" +
           ShellQuoted(folder.substr(0, folder.size() - 1)) + " so that the loader finds it there.";
}

}  // namespace

// A library that loads by itself is loaded as it is. The vendor's library may need
// libraries of its own folder and carry no RUNPATH that would lead the loader there: when
// the loader misses one of those, the folder's libraries are loaded first, each by its path
// (the loader then matches them by their SONAME), and the library again. A sibling that
// cannot be loaded on its own is left to the loader.
LibraryHandle OpenSharedLibrary(const std::string& path, std::string& reason) {
    if (LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    reason = LoaderReason();
    const std::string folder = DirectoryPart(path);
    if (folder.empty() || !MissesLibraryOfFolder(reason, folder)) return nullptr;

    std::set<std::string> seen;
    std::vector<Sibling> siblings;
    CollectSiblings(path, folder, seen, siblings);
    std::vector<LibraryHandle> preloaded;
    for (const Sibling& sibling : siblings)
        if (LibraryHandle library = dlopen(sibling.path.c_str(), RTLD_NOW | RTLD_LOCAL)) preloaded.push_back(library);
    LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        reason = LoaderReason();
        if (MissesLibraryOfFolder(reason, folder)) reason += SonameAdvice(siblings, folder);
    }
    // A loaded library keeps what it needs loaded; our own references can go.
    for (auto sibling = preloaded.rbegin(); sibling != preloaded.rend(); ++sibling) dlclose(*sibling);
    return library;
}

// The loader looks in the current directory only where LD_LIBRARY_PATH or a RUNPATH asks.
void RestrictLibrarySearch() {}

void* FindSymbol(LibraryHandle library, const char* name) { return dlsym(library, name); }

void CloseSharedLibrary(LibraryHandle library) { dlclose(library); }

const char kProbeAccessAdvice[] =
    "a probe needs udev rules to be used without root (Debian's openocd package installs them)";
const char kInstallOpenOcdAdvice[] = "install the package \"openocd\" (on Debian: apt install openocd)";

}  // namespace quillmark::platform
