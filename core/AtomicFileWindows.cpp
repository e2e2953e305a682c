// Windows implementation: UTF-16 paths through the W functions.
#include "AtomicFile.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <random>

#include "Error.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

using windows::SystemMessage;

// Nothing this program reads comes near this.
constexpr LONGLONG kMaxReadSize = 64ll << 20;

Error FileError(const char* what, const std::string& path, DWORD error) {
    return Error(std::string(what) + " \"" + path + "\". " + SystemMessage(error));
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : FHandle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    HANDLE Get() const { return FHandle; }
    void Reset(HANDLE handle) {
        Close();
        FHandle = handle;
    }
    bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
    // Returns 0 or the error of a failed close.
    DWORD Close() {
        if (!IsOpen()) return 0;
        const BOOL closed = CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE FHandle;
};

// Everything up to and including the last delimiter, or the drive of "C:name"; empty for
// a bare name in the current folder.
std::wstring FolderPrefix(const std::wstring& path) {
    const std::size_t delimiter = path.find_last_of(L"\\/");
    if (delimiter != std::wstring::npos) return path.substr(0, delimiter + 1);
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return {};
}

[[noreturn]] void FailCreate(const std::string& path, DWORD error) {
    throw FileError("Cannot create file", path, error);
}

// Returns 0 or the error of the failed write.
DWORD WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
        bytes = bytes.subspan(written);
    }
    return 0;
}

// Writes the bytes, flushes them to the disk and closes the file; 0 or the failing error.
DWORD WriteFlushAndClose(FileHandle& file, std::span<const std::uint8_t> bytes) {
    DWORD error = WriteAll(file.Get(), bytes);
    if (error == 0 && !FlushFileBuffers(file.Get())) error = GetLastError();
    const DWORD closeError = file.Close();
    return error != 0 ? error : closeError;
}

// A new file with a name of its own in a folder, open for writing only by us; deleted
// again unless it is kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folderPrefix) : FFile(INVALID_HANDLE_VALUE) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        FError = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 100 && FError == ERROR_FILE_EXISTS; ++attempt) {
            FPath = folderPrefix + L".quillmark-" + std::to_wstring(random()) + L".tmp";
            FFile.Reset(
                CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            FError = FFile.IsOpen() ? 0 : GetLastError();
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        FFile.Close();
        if (FError == 0 && !FKept) DeleteFileW(FPath.c_str());
    }

    // 0, or the error of the failed creation.
    DWORD Error() const { return FError; }
    std::string Path() const { return Utf8FromWide(FPath); }
    void Keep() { FKept = true; }

    // Writes the bytes, flushes them to the disk and closes the file.
    void Fill(const std::string& reportedPath, std::span<const std::uint8_t> bytes) {
        if (const DWORD error = WriteFlushAndClose(FFile, bytes)) FailCreate(reportedPath, error);
    }

    // 0, or the error of the failed move.
    DWORD MoveOver(const std::wstring& target) {
        if (!MoveFileExW(FPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return GetLastError();
        FKept = true;
        return 0;
    }

private:
    std::wstring FPath;
    FileHandle FFile;
    DWORD FError = 0;
    bool FKept = false;
};

// The system's temporary folder, for the copy of a file whose own folder takes no new file.
std::wstring SystemTemporaryFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

// A write in place needs the room for what the file grows by; 0 or ERROR_DISK_FULL.
DWORD CheckFreeSpace(const std::wstring& target, ULONGLONG oldSize, std::size_t newSize) {
    const std::wstring folder = FolderPrefix(target);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.empty() ? nullptr : folder.c_str(), &available, nullptr, nullptr)) return 0;
    return newSize > oldSize && newSize - oldSize > available.QuadPart ? ERROR_DISK_FULL : 0;
}

// Copies the bytes over the file's content. The temporary file already holds them; once
// the file has been opened for the copy, a failure keeps it and names it.
void CopyInPlace(const std::string& path, const std::wstring& target, ULONGLONG oldSize,
                 std::span<const std::uint8_t> bytes, TemporaryFile& temporary) {
    if (const DWORD error = CheckFreeSpace(target, oldSize, bytes.size())) FailCreate(path, error);
    FileHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) FailCreate(path, GetLastError());
    DWORD error = WriteAll(file.Get(), bytes);
    if (error == 0 && !SetEndOfFile(file.Get())) error = GetLastError();
    if (error == 0 && !FlushFileBuffers(file.Get())) error = GetLastError();
    if (error == 0) error = file.Close();
    if (error == 0) return;
    temporary.Keep();
    throw Error("Cannot create file \"" + path + "\". " + SystemMessage(error) + " The new content is kept in \"" +
                temporary.Path() + "\".");
}

void CreateNewFile(const std::string& path, const std::wstring& target, std::span<const std::uint8_t> bytes) {
    TemporaryFile temporary(FolderPrefix(target));
    if (temporary.Error() != 0) FailCreate(path, temporary.Error());
    temporary.Fill(path, bytes);
    if (const DWORD error = temporary.MoveOver(target)) FailCreate(path, error);
}

void ReplaceDiskFile(const std::string& path, const std::wstring& target, const BY_HANDLE_FILE_INFORMATION& existing,
                     std::span<const std::uint8_t> bytes) {
    auto temporary = std::make_unique<TemporaryFile>(FolderPrefix(target));
    const bool besideTarget = temporary->Error() == 0;
    if (!besideTarget) {
        if (temporary->Error() != ERROR_ACCESS_DENIED) FailCreate(path, temporary->Error());
        temporary = std::make_unique<TemporaryFile>(SystemTemporaryFolder());
        if (temporary->Error() != 0) FailCreate(path, temporary->Error());
    }
    temporary->Fill(path, bytes);
    // A move would cut the file off from its other names; then it is written in place.
    if (besideTarget && existing.nNumberOfLinks == 1) {
        const DWORD error = temporary->MoveOver(target);
        if (error == 0) return;
        // Another program that holds the file open may let it be written but not replaced.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) FailCreate(path, error);
    }
    const ULONGLONG oldSize = ULONGLONG{existing.nFileSizeHigh} << 32 | existing.nFileSizeLow;
    CopyInPlace(path, target, oldSize, bytes, *temporary);
}

bool IsSameFile(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& file) {
    BY_HANDLE_FILE_INFORMATION other{};
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &other) && other.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
           other.nFileIndexHigh == file.nFileIndexHigh && other.nFileIndexLow == file.nFileIndexLow;
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // Other programs may read the file meanwhile, but none may write it.
    FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen()) throw FileError("Cannot open file", path, GetLastError());
    // A console or a pipe could keep the read waiting for ever: only disk files are read.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw FileError("Cannot open file", path, ERROR_NOT_SUPPORTED);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) throw FileError("Cannot open file", path, GetLastError());
    if (size.QuadPart > kMaxReadSize) throw FileError("Cannot open file", path, ERROR_FILE_TOO_LARGE);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &count, nullptr))
            throw FileError("Cannot read file", path, GetLastError());
        if (count == 0) break;
        filled += count;
    }
    bytes.resize(filled);
    return bytes;
}

void WriteFileAtomicallyOrInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::wstring target = WideFromUtf8(path);
    // Renaming over a file needs no right to write it: a file that may not be written in
    // place (read-only, a folder, held by another program) is refused, as writing it in
    // place would be.
    FileHandle existing(CreateFileW(target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.IsOpen()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) FailCreate(path, error);
        return CreateNewFile(path, target, bytes);
    }
    // A console, a device such as NUL or a pipe takes the bytes as they come.
    if (GetFileType(existing.Get()) != FILE_TYPE_DISK) {
        if (const DWORD error = WriteAll(existing.Get(), bytes)) FailCreate(path, error);
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(existing.Get(), &information)) FailCreate(path, GetLastError());
    existing.Close();
    // Standard output redirected to this file is written as the shell set it up: a file
    // opened with ">>" keeps its earlier lines.
    if (const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE); IsSameFile(output, information)) {
        if (const DWORD error = WriteAll(output, bytes)) FailCreate(path, error);
        return;
    }
    ReplaceDiskFile(path, target, information, bytes);
}

bool CreateFileExclusively(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::wstring wide = WideFromUtf8(path);
    FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
        FailCreate(path, error);
    }
    if (const DWORD error = WriteFlushAndClose(file, bytes)) {
        DeleteFileW(wide.c_str());
        FailCreate(path, error);
    }
    return true;
}

}  // namespace quillmark
