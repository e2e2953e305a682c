#include "ChildProcess.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "Error.h"
#include "Platform.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : FHandle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return FHandle; }
    HANDLE* Out() { return &FHandle; }
    void Close() {
        if (FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
        FHandle = nullptr;
    }

private:
    HANDLE FHandle;
};

[[noreturn]] void CannotStart(const std::string& program) {
    throw Error("Cannot start \"" + program + "\". " + windows::SystemMessage(GetLastError()));
}

// One argument as the C run time's parser reads it back: quoted when it holds a blank or
// a quote, backslashes doubled where they come before a quote.
std::wstring QuotedArgument(const std::wstring& argument) {
    // An empty argument is quoted too, as "", or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two that read back as the backslash and one
        // that escapes the quote. Before other characters the count stays as it was.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so trailing backslashes are doubled to keep them from escaping
    // it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::wstring line = QuotedArgument(WideFromUtf8(program));
    for (const std::string& argument : arguments) line += L" " + QuotedArgument(WideFromUtf8(argument));
    return line;
}

// How long the pipe is left alone before it and `stop` are looked at again.
constexpr DWORD kPollMilliseconds = 10;

// The job of the running child, for KillRunningChildGroup; null when none runs.
std::atomic<HANDLE> runningJob = nullptr;

// A job that holds the child and whatever it starts: ending the job ends them all, and so
// does this process's end, however it comes, since the last handle to the job closes then.
class ChildJob {
public:
    ChildJob() : FJob(CreateJobObjectW(nullptr, nullptr)) {
        if (FJob.Get() == nullptr) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(FJob.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    ~ChildJob() { runningJob = nullptr; }
    ChildJob(const ChildJob&) = delete;
    ChildJob& operator=(const ChildJob&) = delete;

    // Takes the child, created suspended, into the job and lets it run.
    void Hold(const PROCESS_INFORMATION& process) {
        if (FJob.Get() != nullptr && AssignProcessToJobObject(FJob.Get(), process.hProcess)) runningJob = FJob.Get();
        ResumeThread(process.hThread);
    }

    // Ends the child and everything it started; waits for the child's end.
    void End(HANDLE child) {
        if (runningJob != nullptr) TerminateJobObject(FJob.Get(), 1);
        TerminateProcess(child, 1);
        WaitForSingleObject(child, INFINITE);
    }

private:
    Handle FJob;
};

// Passes on what the child has printed and not yet been read, without waiting for more:
// only what waits now, so that a child that goes on printing is still ended.
void PassOnWhatIsWaiting(HANDLE pipe, char (&buffer)[4096], const std::function<void(std::string_view)>& output) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return;
    for (DWORD got = 0; waiting > 0; waiting -= got) {
        if (!ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) || got == 0) return;
        output(std::string_view(buffer, got));
    }
}

DWORD MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0; a negative count would turn into a very long wait as a
    // DWORD.
    return static_cast<DWORD>(std::max<long long>(left, 0));
}

}  // namespace

ChildEnding RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit, const std::function<void(std::string_view)>& output,
                            const std::function<bool()>& stop) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(readEnd.Out(), writeEnd.Out(), &inherited, 0)) CannotStart(program);
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    Handle nul(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process{};
    std::wstring commandLine = CommandLine(program, arguments);
    const auto deadline = Clock::now() + limit;
    ChildJob job;
    // A group of its own and no console of the user's: Ctrl-C there does not reach it.
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (!CreateProcessW(WideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        CannotStart(program);
    const Handle child(process.hProcess);
    job.Hold(process);
    CloseHandle(process.hThread);
    writeEnd.Close();
    nul.Close();
    const auto stopAsked = [&] { return stop && stop(); };

    // Output until the child's end of the pipe is closed, then its exit; both within the
    // limit. The pipe is looked at, not waited on, so the clock is never out of sight.
    char buffer[4096];
    bool open = true;
    bool stopped = false;
    while (open && Clock::now() < deadline && !(stopped = stopAsked())) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr)) {
            open = false;
        } else if (available == 0) {
            Sleep(kPollMilliseconds);
        } else {
            DWORD got = 0;
            if (!ReadFile(readEnd.Get(), buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
                open = false;
            else
                output(std::string_view(buffer, got));
        }
    }
    // What the child printed before it is ended still reaches the caller, however late
    // this thread came to read it.
    if (stopped) {
        PassOnWhatIsWaiting(readEnd.Get(), buffer, output);
        job.End(child.Get());
        return {ChildEnding::Kind::Stopped, 0};
    }
    if (open || WaitForSingleObject(child.Get(), MillisecondsUntil(deadline)) != WAIT_OBJECT_0) {
        PassOnWhatIsWaiting(readEnd.Get(), buffer, output);
        job.End(child.Get());
        return {ChildEnding::Kind::TimedOut, 0};
    }
    DWORD code = 0;
    GetExitCodeProcess(child.Get(), &code);
    return {ChildEnding::Kind::Exited, static_cast<int>(code)};
}

void KillRunningChildGroup() {
    if (const HANDLE job = runningJob; job != nullptr) TerminateJobObject(job, 1);
}

}  // namespace quillmark
