// POSIX implementation.
#include "PrivateCopy.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "AtomicFile.h"
#include "Error.h"

namespace quillmark {
namespace {

// TMPDIR when it names an absolute folder in plain ASCII, else /tmp.
std::string TemporaryFolder() {
    const char* given = std::getenv("TMPDIR");
    if (given != nullptr && given[0] == '/' && IsPlainAscii(given)) return given;
    return "/tmp";
}

constexpr char kFolderPrefix[] = "quillmark-upload-";

// Copies left by a run that ended at once (a second interruption, a kill): folders of this
// user's whose process is gone. Those of a process that still runs, or of another user, stay.
void RemoveCopiesOfEndedRuns(const std::string& temporary) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(temporary, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        int pid = 0;
        if (!name.starts_with(kFolderPrefix) ||
            std::sscanf(name.c_str() + sizeof kFolderPrefix - 1, "%d-", &pid) != 1 || pid <= 0)
            continue;
        struct stat status {};
        if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink((entry->path() / "image.bin").c_str());
        ::rmdir(entry->path().c_str());
    }
}

[[noreturn]] void FailCreate(const std::string& path, int error) {
    throw Error("Cannot create file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

PrivateCopy::PrivateCopy(std::span<const std::uint8_t> bytes) {
    std::string temporary = TemporaryFolder();
    if (temporary.back() != '/') temporary += '/';
    RemoveCopiesOfEndedRuns(temporary);
    const std::string pattern = temporary + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(folder.data()) == nullptr) FailCreate(pattern + "/image.bin", errno);
    FFolder = folder.data();
    FPath = FFolder + "/image.bin";
    try {
        CreateFileExclusively(FPath, bytes);
        if (::chmod(FPath.c_str(), S_IRUSR | S_IWUSR) != 0) FailCreate(FPath, errno);
    } catch (...) {
        ::unlink(FPath.c_str());
        ::rmdir(FFolder.c_str());
        throw;
    }
}

PrivateCopy::~PrivateCopy() {
    ::unlink(FPath.c_str());
    ::rmdir(FFolder.c_str());
}

}  // namespace quillmark
