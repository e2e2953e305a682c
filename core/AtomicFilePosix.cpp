// POSIX implementation (Linux, macOS).
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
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

[[noreturn]] void FailCreate(const std::string& path, int error) {
    throw FileError("Cannot create file", path, SystemReason(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return FFd; }
    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    // Returns 0 or the errno of a failed close.
    int Close() {
        if (FFd < 0) return 0;
        const int result = ::close(FFd);
        FFd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int FFd;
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

// Makes the descriptor's reads and writes wait; 0 or the failing errno.
int ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
}

// Writes the bytes, flushes them to the disk and closes the file; 0 or the failing errno.
int WriteFlushAndClose(FileDescriptor& file, std::span<const std::uint8_t> bytes) {
    int error = WriteAll(file.Get(), bytes);
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    const int closeError = file.Close();
    return error != 0 ? error : closeError;
}

std::string FolderOf(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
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

// Makes a rename itself durable; a folder that cannot be synced is no reason to fail.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A new file with a name of its own in a folder; removed again unless it is kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        FError = EEXIST;
        for (int attempt = 0; attempt < 100 && FError == EEXIST; ++attempt) {
            FPath = folder + "/.quillmark-" + std::to_string(random()) + ".tmp";
            FFile.Reset(::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            FError = FFile.Get() < 0 ? errno : 0;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        FFile.Close();
        if (FError == 0 && !FKept) ::unlink(FPath.c_str());
    }

    // 0, or the errno of the failed creation.
    int Error() const { return FError; }
    const std::string& Path() const { return FPath; }
    void Keep() { FKept = true; }

    // Gives the file the owner, group and mode of the one it replaces; false where this
    // process may not give it that owner and group. The mode comes after the owner, whose
    // change clears set-id bits; until then the umask's mode keeps the content from others.
    bool TakeOwnerAndMode(const struct stat& replaced) const {
        struct stat own {};
        if (::fstat(FFile.Get(), &own) != 0) return false;
        const bool sameOwner = own.st_uid == replaced.st_uid && own.st_gid == replaced.st_gid;
        const bool owned = sameOwner || ::fchown(FFile.Get(), replaced.st_uid, replaced.st_gid) == 0;
        return ::fchmod(FFile.Get(), replaced.st_mode & 07777) == 0 && owned;
    }

    // Writes the bytes, flushes them to the disk and closes the file.
    void Fill(const std::string& reportedPath, std::span<const std::uint8_t> bytes) {
        if (const int error = WriteFlushAndClose(FFile, bytes)) FailCreate(reportedPath, error);
    }

    // 0, or the errno of the failed rename.
    int RenameOver(const std::string& target) {
        if (::rename(FPath.c_str(), target.c_str()) != 0) return errno;
        FKept = true;
        return 0;
    }

private:
    std::string FPath;
    FileDescriptor FFile{-1};
    int FError = 0;
    bool FKept = false;
};

// A write in place needs the room for what the file grows by; 0 or ENOSPC.
int CheckFreeSpace(const std::string& target, off_t oldSize, std::size_t newSize) {
    struct statvfs volume {};
    if (::statvfs(target.c_str(), &volume) != 0 || volume.f_frsize == 0) return 0;
    const auto blocks = [&volume](std::uint64_t size) { return (size + volume.f_frsize - 1) / volume.f_frsize; };
    const std::uint64_t oldBlocks = blocks(static_cast<std::uint64_t>(oldSize));
    const std::uint64_t newBlocks = blocks(newSize);
    return newBlocks > oldBlocks && newBlocks - oldBlocks > volume.f_bavail ? ENOSPC : 0;
}

// Copies the bytes over the file's content. The temporary file already holds them; once
// the file has been opened for the copy, a failure keeps it and names it.
void CopyInPlace(const std::string& path, const std::string& target, const struct stat& existing,
                 std::span<const std::uint8_t> bytes, TemporaryFile& temporary) {
    if (const int error = CheckFreeSpace(target, existing.st_size, bytes.size())) FailCreate(path, error);
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.Get() < 0) FailCreate(path, errno);
    int error = WriteAll(file.Get(), bytes);
    if (error == 0 && ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    if (error == 0) error = file.Close();
    if (error == 0) return;
    temporary.Keep();
    throw FileError("Cannot create file", path,
                    SystemReason(error) + ". The new content is kept in \"" + temporary.Path() + "\".");
}

// Renaming over a file needs no right to write it: a file that may not be written in
// place is refused, as writing it in place would be.
void CheckWritable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) FailCreate(path, errno);
    ::close(fd);
}

void CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Renaming over a link would put a plain file in its place: create what it leads to.
    const std::string target = ResolveLinks(path);
    TemporaryFile temporary(FolderOf(target));
    if (temporary.Error() != 0) FailCreate(path, temporary.Error());
    temporary.Fill(path, bytes);
    if (const int error = temporary.RenameOver(target)) FailCreate(path, error);
    SyncFolder(FolderOf(target));
}

// The system's temporary folder, for the copy of a file whose own folder takes no new file.
std::string SystemTemporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

void ReplaceRegularFile(const std::string& path, const struct stat& existing, std::span<const std::uint8_t> bytes) {
    CheckWritable(path);
    // Renaming over a link would put a plain file in its place: replace what it leads to.
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);
    std::unique_ptr<TemporaryFile> temporary = std::make_unique<TemporaryFile>(folder);
    const bool besideTarget = temporary->Error() == 0;
    if (!besideTarget) {
        if (temporary->Error() != EACCES && temporary->Error() != EPERM) FailCreate(path, temporary->Error());
        temporary = std::make_unique<TemporaryFile>(SystemTemporaryFolder());
        if (temporary->Error() != 0) FailCreate(path, temporary->Error());
    }
    // A rename would hand the file to this process's user, or cut it off from its other
    // names; then the file is written in place.
    const bool renameKeepsTheFile = temporary->TakeOwnerAndMode(existing) && existing.st_nlink == 1;
    temporary->Fill(path, bytes);
    if (besideTarget && renameKeepsTheFile) {
        const int error = temporary->RenameOver(target);
        if (error == 0) return SyncFolder(folder);
        // A sticky folder refuses to rename over another user's file that may be written.
        if (error != EPERM && error != EACCES) FailCreate(path, error);
    }
    CopyInPlace(path, target, existing, bytes, *temporary);
}

// True when the file is the one standard output writes to.
bool IsStandardOutput(const struct stat& existing) {
    struct stat standardOutput {};
    return ::fstat(STDOUT_FILENO, &standardOutput) == 0 && standardOutput.st_dev == existing.st_dev &&
           standardOutput.st_ino == existing.st_ino;
}

// A terminal, a device, a pipe or a socket takes the bytes as they come.
void WriteStream(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Without O_NONBLOCK, opening a named pipe would wait for a reader, for ever.
    FileDescriptor stream(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (stream.Get() < 0) FailCreate(path, errno);
    int error = ClearNonBlocking(stream.Get());
    if (error == 0) error = WriteAll(stream.Get(), bytes);
    if (error == 0) error = stream.Close();
    if (error != 0) FailCreate(path, error);
}

// Why a file of this kind is neither replaced nor written.
std::string RefusedKindReason(mode_t mode) {
    if (S_ISDIR(mode)) return SystemReason(EISDIR);
    if (S_ISBLK(mode)) return "Is a block device";
    return "Is not a regular file";
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer, for ever. Once open,
    // reads block: a pipe whose writer is slower than this reader is read to its end.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) throw FileError("Cannot open file", path, SystemReason(errno));
    if (const int error = ClearNonBlocking(file.Get())) throw FileError("Cannot open file", path, SystemReason(error));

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

void WriteFileAtomicallyOrInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) FailCreate(path, errno);
        return CreateNewFile(path, bytes);
    }
    // Standard output is written as the shell set it up, appending or at its offset: a
    // file opened with ">>" keeps its earlier lines, and a socket could not be opened again
    // by its name.
    if (IsStandardOutput(existing)) {
        if (const int error = WriteAll(STDOUT_FILENO, bytes)) FailCreate(path, error);
        return;
    }
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode))
        return WriteStream(path, bytes);
    if (!S_ISREG(existing.st_mode)) throw FileError("Cannot create file", path, RefusedKindReason(existing.st_mode));
    ReplaceRegularFile(path, existing, bytes);
}

bool CreateFileExclusively(const std::string& path, std::span<const std::uint8_t> bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Get() < 0) {
        if (errno == EEXIST) return false;
        FailCreate(path, errno);
    }
    if (const int error = WriteFlushAndClose(file, bytes)) {
        ::unlink(path.c_str());
        FailCreate(path, error);
    }
    SyncFolder(FolderOf(path));
    return true;
}

}  // namespace quillmark
