// POSIX implementation.
#include "PrivateCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

[[noreturn]] void FailCreate(const std::string& path, int error) {
    throw Error("Cannot create file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

PrivateCopy::PrivateCopy(std::span<const std::uint8_t> bytes) {
    std::string pattern = TemporaryFolder();
    if (pattern.back() != '/') pattern += '/';
    pattern += "quillmark-XXXXXX";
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
