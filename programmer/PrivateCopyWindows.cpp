// Windows implementation.
#include "PrivateCopy.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <random>

#include "AtomicFile.h"
#include "Error.h"
#include "Platform.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

using windows::SystemMessage;

[[noreturn]] void FailCreate(const std::string& path, DWORD error) {
    throw Error("Cannot create file \"" + path + "\". " + SystemMessage(error));
}

// The user's temporary folder, with its trailing delimiter, in plain ASCII: its short
// (8.3) form when its name holds other characters.
std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) FailCreate("%TEMP%", GetLastError());
    const std::string path = platform::PathForAnsiProgram(Utf8FromWide(std::wstring_view(folder, length)));
    if (!IsPlainAscii(path))
        throw Error("Cannot create file in \"" + path +
                    "\". The temporary folder's name is not plain ASCII and has no short form; set TMP to a "
                    "folder such as C:\\Temp");
    return path;
}

// Full access for the user running the program, inherited by what the folder holds, and
// no access inherited from the folder above.
struct PrivateAccess {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

    PrivateAccess() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        const auto user = std::make_unique<std::byte[]>(size);
        wchar_t* sid = nullptr;
        if (GetTokenInformation(token, TokenUser, user.get(), size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &sid)) {
            const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
            if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                     nullptr))
                attributes.lpSecurityDescriptor = descriptor;
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;
    ~PrivateAccess() { LocalFree(descriptor); }
};

}  // namespace

PrivateCopy::PrivateCopy(std::span<const std::uint8_t> bytes) {
    const std::string temporary = TemporaryFolder();
    PrivateAccess access;
    if (access.attributes.lpSecurityDescriptor == nullptr) FailCreate(temporary, GetLastError());
    std::random_device seed;
    std::mt19937 random(seed());
    for (;;) {
        FFolder = temporary + "quillmark-" + std::to_string(random());
        if (CreateDirectoryW(WideFromUtf8(FFolder).c_str(), &access.attributes)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) FailCreate(FFolder + "\\image.bin", GetLastError());
    }
    FPath = FFolder + "\\image.bin";
    try {
        CreateFileExclusively(FPath, bytes);
    } catch (...) {
        RemoveDirectoryW(WideFromUtf8(FFolder).c_str());
        throw;
    }
}

PrivateCopy::~PrivateCopy() {
    DeleteFileW(WideFromUtf8(FPath).c_str());
    RemoveDirectoryW(WideFromUtf8(FFolder).c_str());
}

}  // namespace quillmark
