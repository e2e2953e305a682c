#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdlib>

#include "FakeInstallation.h"
#include "ProgrammerTestPlatform.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark::test {

const char* const kLibraryFolderName = "bin";
const char* const kLibraryFileName = "CubeProgrammer_API.dll";
const char* const kTextLineEnd = "\r\n";

void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// An empty value removes the variable.
void ClearEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

int ChildProcessCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

namespace {

// OutputDebugStringW raises an exception that tells a debugger the text: UTF-16 where the
// system knows the wide form, else the ANSI text alone. Where both come for one line, the
// ANSI one follows the UTF-16 one and is not counted again.
std::string* debuggerMessages = nullptr;
bool ansiFormFollows = false;

LONG CALLBACK KeepDebuggerMessage(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (debuggerMessages == nullptr || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
    const auto text = record.ExceptionInformation[1];
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
        const std::wstring_view wide(reinterpret_cast<const wchar_t*>(text), length > 0 ? length - 1 : 0);
        *debuggerMessages += Utf8FromWide(wide) + "\n";
        ansiFormFollows = true;
    } else if (record.ExceptionCode == DBG_PRINTEXCEPTION_C) {
        if (!ansiFormFollows) {
            const std::string_view ansi(reinterpret_cast<const char*>(text), length > 0 ? length - 1 : 0);
            *debuggerMessages += Utf8FromWide(windows::WideFromCodePage(ansi, CP_ACP)) + "\n";
        }
        ansiFormFollows = false;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

std::string CapturedDebugOutput(const std::function<void()>& action) {
    std::string messages;
    // The target string and the cleared flag must be in place before the handler is registered,
    // and the pointer is reset only after its removal, as `messages` is a local. The argument 1
    // puts this handler first in the list.
    debuggerMessages = &messages;
    ansiFormFollows = false;
    void* handler = AddVectoredExceptionHandler(1, KeepDebuggerMessage);
    action();
    RemoveVectoredExceptionHandler(handler);
    debuggerMessages = nullptr;
    return messages;
}

// The system's text for this error names no file, so the path goes unused and a missing dependency
// gives the same reason.
std::string ReasonNoSuchLibrary(const std::string&) { return windows::SystemMessage(ERROR_MOD_NOT_FOUND); }

// The system's text has "%1" where the file's name belongs.
std::string ReasonNotALibrary(const std::string& path) {
    std::string reason = windows::SystemMessage(ERROR_BAD_EXE_FORMAT);
    const std::size_t insert = reason.find("%1");
    return insert == std::string::npos ? reason : reason.replace(insert, 2, path);
}

std::string ReasonDependencyMissing(const std::string&) { return windows::SystemMessage(ERROR_MOD_NOT_FOUND); }

namespace {

// One argument as CommandLineToArgvW reads it back: in double quotes, with the backslashes
// before a quote (or before the closing one) doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows their meaning. Before a quote,
        // n of them become 2n + 1, the last one escaping the quote: a\"b gives a\\\"b. Before
        // other characters they stay as they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

// The program lies at a fixed place relative to the test program (QUILLMARK_CLI).
std::string CliProgram() {
    std::wstring own(MAX_PATH, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    return Utf8FromWide(own.substr(0, own.find_last_of(L'\\') + 1)) + QUILLMARK_CLI;
}

ProcessResult RunProgramProcess(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments) {
    std::wstring commandLine = QuotedArgument(WideFromUtf8(program));
    for (const std::string& argument : arguments) commandLine += L" " + QuotedArgument(WideFromUtf8(argument));

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inheritable, 0)) return {-1, "CreatePipe failed"};
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer;
    startup.hStdError = writer;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        WideFromUtf8(folder).c_str(), &startup, &process);
    CloseHandle(writer);
    if (!started) {
        CloseHandle(reader);
        return {-1, "CreateProcessW failed: " + windows::SystemMessage(GetLastError())};
    }
    std::string output;
    char buffer[512];
    DWORD count = 0;
    while (ReadFile(reader, buffer, sizeof buffer, &count, nullptr) && count > 0) output.append(buffer, count);
    CloseHandle(reader);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {static_cast<int>(status), output};
}

ProcessResult RunCliProcess(const std::string& folder, const std::vector<std::string>& arguments) {
    return RunProgramProcess(CliProgram(), folder, arguments);
}

}  // namespace quillmark::test
