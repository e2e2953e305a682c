#include "HelperProcess.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "Error.h"
#include "Platform.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

// A helper whose stream is closed ends at once unless the library is still at work; it
// gets this long to finish what it does before it is killed.
constexpr DWORD kGraceAfterCloseMs = 5000;

void CloseIfOpen(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

std::size_t ReadFrom(HANDLE handle, char* buffer, std::size_t size) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(size < 0x10000000 ? size : 0x10000000);
    if (handle == nullptr || !ReadFile(handle, buffer, wanted, &got, nullptr)) return 0;
    return got;
}

bool WriteTo(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() < 0x10000000 ? bytes.size() : 0x10000000);
        if (handle == nullptr || !WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A copy of one of this process's handles, inheritable or not.
HANDLE Duplicate(HANDLE handle, bool inheritable) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, inheritable,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

HANDLE OpenNul(DWORD access, bool inheritable) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inheritable ? TRUE : FALSE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING, 0, nullptr);
}

class HandleStream : public ByteStream {
public:
    HandleStream(HANDLE in, HANDLE out) : FIn(in), FOut(out) {}
    ~HandleStream() override {
        CloseIfOpen(FIn);
        CloseIfOpen(FOut);
    }
    HandleStream(const HandleStream&) = delete;
    HandleStream& operator=(const HandleStream&) = delete;
    std::size_t ReadSome(char* buffer, std::size_t size) override { return ReadFrom(FIn, buffer, size); }
    bool WriteAll(std::string_view bytes) override { return WriteTo(FOut, bytes); }

private:
    HANDLE FIn;
    HANDLE FOut;
};

// A crash ends the helper with the exception's code, without a box or a debugger.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

struct HelperProcess::Child {
    HANDLE Process = nullptr;
    HANDLE Job = nullptr;
    HANDLE Requests = nullptr;  // our end of the helper's standard input
    HANDLE Replies = nullptr;   // our end of the helper's standard output
};

HelperProcess::HelperProcess(const std::string& program) : FChild(std::make_unique<Child>()) {
    const auto cannotStart = [&program](DWORD code) {
        throw Error("Cannot start \"" + program + "\". " + windows::SystemMessage(code));
    };
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE helperInput = nullptr;
    HANDLE helperOutput = nullptr;
    if (!CreatePipe(&helperInput, &FChild->Requests, &inherited, 0)) cannotStart(GetLastError());
    if (!CreatePipe(&FChild->Replies, &helperOutput, &inherited, 0)) {
        const DWORD code = GetLastError();
        CloseIfOpen(helperInput);
        Stop();
        cannotStart(code);
    }
    SetHandleInformation(FChild->Requests, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(FChild->Replies, HANDLE_FLAG_INHERIT, 0);
    HANDLE helperError = Duplicate(GetStdHandle(STD_ERROR_HANDLE), true);
    if (helperError == nullptr) helperError = OpenNul(GENERIC_WRITE, true);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = helperInput;
    startup.hStdOutput = helperOutput;
    startup.hStdError = helperError;
    PROCESS_INFORMATION process{};
    const std::wstring path = WideFromUtf8(program);
    std::wstring commandLine = L"\"" + path + L"\"";
    // A group of its own and no console: the console's Ctrl-C reaches only the program,
    // which decides when the helper ends. Suspended until it belongs to the job.
    const BOOL started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                        nullptr, &startup, &process);
    const DWORD code = GetLastError();
    CloseIfOpen(helperInput);
    CloseIfOpen(helperOutput);
    CloseIfOpen(helperError);
    if (!started) {
        Stop();
        cannotStart(code);
    }
    FChild->Process = process.hProcess;
    // The job ends the helper when the program ends, however it ends.
    FChild->Job = CreateJobObjectW(nullptr, nullptr);
    if (FChild->Job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(FChild->Job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(FChild->Job, FChild->Process);
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}

HelperProcess::~HelperProcess() { Stop(); }

std::size_t HelperProcess::ReadSome(char* buffer, std::size_t size) { return ReadFrom(FChild->Replies, buffer, size); }

bool HelperProcess::WriteAll(std::string_view bytes) { return WriteTo(FChild->Requests, bytes); }

void HelperProcess::Stop() {
    CloseIfOpen(FChild->Requests);
    if (FChild->Process != nullptr && WaitForSingleObject(FChild->Process, kGraceAfterCloseMs) != WAIT_OBJECT_0) {
        TerminateProcess(FChild->Process, 1);
        WaitForSingleObject(FChild->Process, INFINITE);
    }
    CloseIfOpen(FChild->Replies);
    CloseIfOpen(FChild->Process);
    CloseIfOpen(FChild->Job);
}

std::unique_ptr<ByteStream> TakeStreamToStartingProgram() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    HANDLE in = Duplicate(GetStdHandle(STD_INPUT_HANDLE), false);
    HANDLE out = Duplicate(GetStdHandle(STD_OUTPUT_HANDLE), false);
    if (in == nullptr || out == nullptr) std::_Exit(1);
    // The C run time's standard output and input, and the system's, no longer lead to the
    // program.
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    SetStdHandle(STD_INPUT_HANDLE, OpenNul(GENERIC_READ, false));
    std::fflush(stdout);
    if (_dup2(_fileno(stderr), _fileno(stdout)) != 0) {
        const int nul = _open("NUL", _O_WRONLY);
        if (nul >= 0) _dup2(nul, _fileno(stdout));
    }
    const int nul = _open("NUL", _O_RDONLY);
    if (nul >= 0) _dup2(nul, _fileno(stdin));
    return std::make_unique<HandleStream>(in, out);
}

}  // namespace quillmark
