#pragma once
// What the programmer tests need from the operating system, one implementation file per
// platform (ProgrammerTestPlatformPosix.cpp, ProgrammerTestPlatformWindows.cpp).
#include <functional>
#include <string>
#include <vector>

namespace quillmark::test {

// How a program's text output ends its lines: "\r\n" on Windows.
extern const char* const kTextLineEnd;

void SetEnvironment(const std::string& name, const std::string& value);
void ClearEnvironment(const std::string& name);

// What platform::DebugOutput sent while `action` ran, each line followed by "\n": standard
// error elsewhere, the debugger's messages (OutputDebugStringW) on Windows.
std::string CapturedDebugOutput(const std::function<void()>& action);

// The loader's reasons: a library file that does not exist, a file that is no library, and
// a library whose own dependency `dependency` is nowhere to be found.
std::string ReasonNoSuchLibrary(const std::string& path);
std::string ReasonNotALibrary(const std::string& path);
std::string ReasonDependencyMissing(const std::string& dependency);
// A file that does not exist (from the patch core's test support).
std::string ReasonFileNotFound();

// How many child processes this process has, running or ended but not yet waited for.
int ChildProcessCount();

struct ProcessResult {
    int Status;
    std::string Output;  // standard output and standard error together
};

// The built quillmark-cli, full path.
std::string CliProgram();
// Runs `program` as a process of its own in `folder`.
ProcessResult RunProgramProcess(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments);
// Runs the built quillmark-cli as a process of its own in `folder`.
ProcessResult RunCliProcess(const std::string& folder, const std::vector<std::string>& arguments);

#ifndef _WIN32
// The process id that a test double wrote to the file, waited for up to ten seconds; empty
// when none came.
std::string WrittenProcessId(const std::string& file);
// Whether the process has ended, waited for up to two seconds: gone, or a zombie that
// nobody has waited for yet.
bool ProcessEnded(const std::string& pid);
#endif

}  // namespace quillmark::test
