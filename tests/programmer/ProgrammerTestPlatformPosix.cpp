#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <chrono>
#include <fstream>
#include <thread>

#include "FakeInstallation.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

namespace quillmark::test {

const char* const kLibraryFolderName = "lib";
const char* const kLibraryFileName = "libCubeProgrammer_API.so";
const char* const kTextLineEnd = "\n";

void SetEnvironment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void ClearEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

int ChildProcessCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string state;
        long parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) ++count;
    }
    return count;
}

std::string CapturedDebugOutput(const std::function<void()>& action) {
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

std::string ReasonNoSuchLibrary(const std::string& path) {
    return path + ": cannot open shared object file: No such file or directory";
}

std::string ReasonNotALibrary(const std::string& path) { return path + ": invalid ELF header"; }

std::string ReasonDependencyMissing(const std::string& dependency) {
    return dependency + ": cannot open shared object file: No such file or directory";
}

namespace {

// Single quotes keep everything literal except a single quote itself, which closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string CliProgram() { return QUILLMARK_CLI; }

ProcessResult RunProgramProcess(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments) {
    std::string command = "cd " + ShellQuoted(folder) + " && " + ShellQuoted(program);
    for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
    const ShellResult run = RunShellCommand(command + " 2>&1");
    // WEXITSTATUS has meaning only after a normal exit; -1 lies outside its range of 0 to 255, so
    // other endings stay distinguishable.
    return {WIFEXITED(run.Status) ? WEXITSTATUS(run.Status) : -1, run.Output};
}

ProcessResult RunCliProcess(const std::string& folder, const std::vector<std::string>& arguments) {
    return RunProgramProcess(CliProgram(), folder, arguments);
}

std::string WrittenProcessId(const std::string& file) {
    std::string pid;
    for (int tries = 0; tries < 500 && pid.empty(); ++tries) {
        std::ifstream record(file);
        if (!std::getline(record, pid)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
}

bool ProcessEnded(const std::string& pid) {
    for (int tries = 0; tries < 100; ++tries) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        if (const std::size_t name = line.rfind(')'); name != std::string::npos && line.compare(name, 3, ") Z") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace quillmark::test
