// Windows implementation: UTF-16 paths through the W functions.
#include "AtomicFile.h"

#include <windows.h>

#include <algorithm>
#include <random>

#include "Error.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

using windows::SystemMessage;
using windows::WideFromUtf8;

// Nothing this program reads comes near this.
constexpr LONGLONG kMaxReadSize = 64ll << 20;

Error FileError(const char* what, const std::string& path, DWORD error) {
    return Error(std::string(what) + " \"" + path + "\". " + SystemMessage(error));
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Returns 0 or the error of a failed close.
    DWORD Close() {
        if (!IsOpen()) return 0;
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

// Everything up to and including the last delimiter, or the drive of "C:name"; empty for
// a bare name in the current folder.
std::wstring FolderPrefix(const std::wstring& path) {
    const std::size_t delimiter = path.find_last_of(L"\\/");
    if (delimiter != std::wstring::npos) return path.substr(0, delimiter + 1);
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return {};
}

// Creates a new file with a name of its own in the folder, open for writing only by us.
HANDLE CreateTemporaryFile(const std::wstring& folderPrefix, std::wstring& temporaryPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folderPrefix + L".quillmark-" + std::to_wstring(random()) + L".tmp";
        const HANDLE file = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Renaming over a file needs no right to write it: a file that may not be written in
// place (read-only, a folder, held by another program) is refused, as writing it in place
// would be. Returns 0 or the error to report.
DWORD CheckTargetWritable(const std::wstring& target) {
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 0;
    }
    // No file there yet: the creation of the temporary file and the rename decide.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

// Writes, flushes and closes the temporary file; returns 0 or the error of the failing step.
DWORD FillTemporaryFile(FileHandle& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.Get(), bytes.data(), chunk, &written, nullptr)) return GetLastError();
        bytes = bytes.subspan(written);
    }
    if (!FlushFileBuffers(file.Get())) return GetLastError();
    return file.Close();
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // Other programs may read the file meanwhile, but none may write it.
    FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::wstring target = WideFromUtf8(path);
    if (const DWORD error = CheckTargetWritable(target)) throw FileError("Cannot create file", path, error);
    std::wstring temporaryPath;
    FileHandle file(CreateTemporaryFile(FolderPrefix(target), temporaryPath));
    if (!file.IsOpen()) throw FileError("Cannot create file", path, GetLastError());

    DWORD error = FillTemporaryFile(file, bytes);
    if (error == 0 && !MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        file.Close();
        DeleteFileW(temporaryPath.c_str());
        throw FileError("Cannot create file", path, error);
    }
}

}  // namespace quillmark
