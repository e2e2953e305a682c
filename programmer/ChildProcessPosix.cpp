#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "Error.h"
#include "SpawnSetupPosix.h"

extern char** environ;

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;

// A child asked to stop gets this long to release its probe before it is killed.
constexpr auto kGraceAfterTerminate = std::chrono::seconds(2);
// How long the output is waited for before `stop` is asked again.
constexpr int kStopPollMilliseconds = 50;

// The group of the running child, for KillRunningChildGroup; 0 when none runs.
std::atomic<pid_t> runningGroup = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

// Keeps runningGroup naming the child from its start until it has been waited for.
class RunningGroup {
public:
    explicit RunningGroup(pid_t pid) { runningGroup = pid; }
    ~RunningGroup() { runningGroup = 0; }
    RunningGroup(const RunningGroup&) = delete;
    RunningGroup& operator=(const RunningGroup&) = delete;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : FFd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return FFd; }
    void Close() {
        if (FFd >= 0) close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int outputFd) {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.Actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.Actions, outputFd, STDERR_FILENO);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
    if (error != 0) throw Error("Cannot start \"" + program + "\". " + std::strerror(error));
    return pid;
}

// Waits for the child until the deadline; false when it still runs then.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Asks the child's whole group to stop, and kills it when it does not.
void EndGroup(pid_t pid) {
    int status = 0;
    kill(-pid, SIGTERM);
    if (WaitUntil(pid, Clock::now() + kGraceAfterTerminate, status)) return;
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// Passes on what the child has printed and not yet been read, without waiting for more:
// only what waits now, so that a child that goes on printing is still ended.
void PassOnWhatIsWaiting(int fd, char (&buffer)[4096], const std::function<void(std::string_view)>& output) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return;
    while (waiting > 0) {
        const ssize_t got = read(fd, buffer, std::min(sizeof buffer, static_cast<std::size_t>(waiting)));
        if (got <= 0) return;
        output(std::string_view(buffer, static_cast<std::size_t>(got)));
        waiting -= static_cast<int>(got);
    }
}

ChildEnding EndingOf(int status) {
    if (WIFSIGNALED(status)) return {ChildEnding::Kind::Signalled, WTERMSIG(status)};
    return {ChildEnding::Kind::Exited, WEXITSTATUS(status)};
}

}  // namespace

ChildEnding RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit, const std::function<void(std::string_view)>& output,
                            const std::function<bool()>& stop) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw Error("Cannot start \"" + program + "\". " + std::strerror(errno));
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    const auto deadline = Clock::now() + limit;
    const pid_t pid = Start(program, arguments, writeEnd.Get());
    const RunningGroup running(pid);
    writeEnd.Close();
    const auto stopAsked = [&] { return stop && stop(); };

    // Output until the child closes its end, then its exit; both within the limit.
    char buffer[4096];
    bool open = true;
    bool stopped = false;
    while (open && !(stopped = stopAsked())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd ready{readEnd.Get(), POLLIN, 0};
        const int polled =
            poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), kStopPollMilliseconds)));
        if (polled <= 0) continue;  // a timeout or a signal: look at the clock again
        const ssize_t got = read(readEnd.Get(), buffer, sizeof buffer);
        if (got > 0)
            output(std::string_view(buffer, static_cast<std::size_t>(got)));
        else if (got == 0 || errno != EINTR)
            open = false;
    }
    int status = 0;
    // What the child printed before it is ended still reaches the caller, however late
    // this thread came to read it.
    if (stopped) {
        PassOnWhatIsWaiting(readEnd.Get(), buffer, output);
        EndGroup(pid);
        return {ChildEnding::Kind::Stopped, 0};
    }
    if (open || !WaitUntil(pid, deadline, status)) {
        PassOnWhatIsWaiting(readEnd.Get(), buffer, output);
        EndGroup(pid);
        return {ChildEnding::Kind::TimedOut, 0};
    }
    return EndingOf(status);
}

void KillRunningChildGroup() {
    if (const pid_t group = runningGroup; group > 0) kill(-group, SIGKILL);
}

}  // namespace quillmark
