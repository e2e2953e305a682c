#pragma once
// A program a test starts (POSIX only), with its standard output and error on pipes of
// their own, in a process group of its own, which a signal reaches as a terminal's Ctrl-C
// would. It is stopped by its own process id when the object goes; every wait is bounded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quillmark::test {

class ProcessUnderTest {
public:
    ProcessUnderTest(const std::string& program, const std::vector<std::string>& arguments) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const int started = ::posix_spawn(&FPid, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        FOut = out[0];
        FErr = err[0];
        if (started != 0) throw std::runtime_error("cannot start " + program);
    }
    ~ProcessUnderTest() {
        if (FPid > 0) {
            ::kill(-FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FOut);
        ::close(FErr);
    }
    ProcessUnderTest(const ProcessUnderTest&) = delete;
    ProcessUnderTest& operator=(const ProcessUnderTest&) = delete;

    void Signal(int signal) const { ::kill(-FPid, signal); }
    // Reads standard output or error until the text has come (true) or the time passed.
    bool ReadUntil(bool fromError, const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::string& got = fromError ? err : out;
        const int fd = fromError ? FErr : FOut;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) break;
            got.append(buffer, static_cast<std::size_t>(count));
        }
        return got.find(text) != std::string::npos;
    }
    // Reads both pipes until the process closes them or the time passed, then waits.
    int Finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        pollfd pipes[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
        std::string* texts[2] = {&out, &err};
        while ((pipes[0].fd >= 0 || pipes[1].fd >= 0) && std::chrono::steady_clock::now() < end) {
            if (::poll(pipes, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (pipes[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t count = ::read(pipes[i].fd, buffer, sizeof buffer);
                if (count > 0)
                    texts[i]->append(buffer, static_cast<std::size_t>(count));
                else
                    pipes[i].fd = -1;  // poll skips it from now on
            }
        }
        return Wait(std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()) +
                    std::chrono::seconds(1));
    }
    // The exit status, or 128 plus the signal that ended the process; a process still
    // running after the limit is killed.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (::waitpid(FPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(-FPid, SIGKILL);
                ::waitpid(FPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out;
    std::string err;

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
};

}  // namespace quillmark::test
