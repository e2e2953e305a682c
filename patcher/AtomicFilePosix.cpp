// POSIX implementation (Linux, macOS).
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "Error.h"

namespace quillmark {
namespace {

// Nothing this program reads comes near this; it stops a device file such as /dev/zero
// from filling the memory.
constexpr std::size_t kMaxReadSize = 64u << 20;

Error FileError(const char* what, const std::string& path, const std::string& reason) {
    return Error(std::string(what) + " \"" + path + "\". " + reason);
}

std::string SystemReason(int error) { return std::strerror(error); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return fd_; }
    // Returns 0 or the errno of a failed close.
    int Close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Returns 0 or the errno of the failed write.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Creates a new file with a name of its own in the folder; the umask applies as usual.
int CreateTemporaryFile(const std::string& folder, std::string& temporaryPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + "/.quillmark-" + std::to_string(random()) + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file a symbolic link leads to, through any chain of links; a path that is no link is
// its own target. A link whose target does not exist yet leads to that missing file.
std::string ResolveLinks(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the system's own lookup gives up on a loop
    std::filesystem::path resolved = path;
    std::error_code error;
    for (int link = 0; link < kMaxLinks && std::filesystem::is_symlink(resolved, error); ++link) {
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error) break;
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renaming over a file needs no right to write it: a file that may not be written in
// place is refused, as writing it in place would be. Returns 0 or the errno to report.
int CheckTargetWritable(const std::string& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // No file there yet, or a named pipe without a reader: the rename decides.
    return errno == ENOENT || errno == ENXIO ? 0 : errno;
}

// Writes, flushes and closes the temporary file; returns 0 or the errno of the failing step.
int FillTemporaryFile(FileDescriptor& file, const std::string& target,
                      std::span<const std::uint8_t> bytes) {
    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        return errno;
    if (const int error = WriteAll(file.Get(), bytes)) return error;
    if (::fsync(file.Get()) != 0) return errno;
    return file.Close();
}

// True for an existing file whose folder this process may not create files in.
bool FolderRefusesNewFiles(const std::string& path) {
    const std::string target = ResolveLinks(path);
    if (::access(target.c_str(), F_OK) != 0) return false;
    return ::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void WriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    int error = file.Get() < 0 ? errno : WriteAll(file.Get(), bytes);
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    if (error == 0) error = file.Close();
    if (error != 0) throw FileError("Cannot create file", path, SystemReason(error));
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer, for ever.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) throw FileError("Cannot open file", path, SystemReason(errno));

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) throw FileError("Cannot open file", path, SystemReason(errno));
    if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > kMaxReadSize)
        throw FileError("Cannot open file", path, "File too large");

    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileError("Cannot read file", path, SystemReason(errno));
        }
        if (count == 0) break;
        if (bytes.size() + static_cast<std::size_t>(count) > kMaxReadSize)
            throw FileError("Cannot open file", path, "File too large");
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (const int error = CheckTargetWritable(path)) throw FileError("Cannot create file", path, SystemReason(error));
    // Renaming over a link would put a plain file in its place: replace what it leads to.
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);
    std::string temporaryPath;
    FileDescriptor file(CreateTemporaryFile(folder, temporaryPath));
    if (file.Get() < 0) throw FileError("Cannot create file", path, SystemReason(errno));

    int error = FillTemporaryFile(file, target, bytes);
    if (error == 0 && ::rename(temporaryPath.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        file.Close();
        ::unlink(temporaryPath.c_str());
        throw FileError("Cannot create file", path, SystemReason(error));
    }
    SyncFolder(folder);
}

void WriteFileAtomicallyOrInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (FolderRefusesNewFiles(path))
        WriteInPlace(path, bytes);
    else
        WriteFileAtomically(path, bytes);
}

}  // namespace quillmark
