#include "HelperProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Error.h"
#include "SpawnSetupPosix.h"

extern char** environ;

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;

// A helper whose stream is closed ends at once unless the library is still at work; it
// gets this long to finish what it does before it is killed.
constexpr auto kGraceAfterClose = std::chrono::seconds(5);

std::size_t ReadFrom(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

// A socket on both ends: a write to a helper that is gone fails instead of raising
// SIGPIPE in the program.
bool SendAll(int fd, std::string_view bytes, int flags) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), flags);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

class SocketStream : public ByteStream {
public:
    explicit SocketStream(int fd) : FFd(fd) {}
    ~SocketStream() override { ::close(FFd); }
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;
    std::size_t ReadSome(char* buffer, std::size_t size) override { return ReadFrom(FFd, buffer, size); }
    bool WriteAll(std::string_view bytes) override { return SendAll(FFd, bytes, MSG_NOSIGNAL); }

private:
    int FFd;
};

}  // namespace

struct HelperProcess::Child {
    pid_t Pid = -1;
    int Fd = -1;
};

HelperProcess::HelperProcess(const std::string& program) : FChild(std::make_unique<Child>()) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw Error("Cannot start \"" + program + "\". " + std::strerror(errno));
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.Actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.Actions, ends[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int error = posix_spawn(&FChild->Pid, program.c_str(), &setup.Actions, &setup.Attributes, argv, environ);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        throw Error("Cannot start \"" + program + "\". " + std::strerror(error));
    }
    FChild->Fd = ends[0];
}

HelperProcess::~HelperProcess() { Stop(); }

std::size_t HelperProcess::ReadSome(char* buffer, std::size_t size) {
    return FChild->Fd < 0 ? 0 : ReadFrom(FChild->Fd, buffer, size);
}

bool HelperProcess::WriteAll(std::string_view bytes) {
    return FChild->Fd >= 0 && SendAll(FChild->Fd, bytes, MSG_NOSIGNAL);
}

void HelperProcess::Stop() {
    if (FChild->Fd >= 0) {
        ::close(FChild->Fd);
        FChild->Fd = -1;
    }
    if (FChild->Pid < 0) return;
    const auto deadline = Clock::now() + kGraceAfterClose;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(FChild->Pid, &status, WNOHANG);
        if (ended == FChild->Pid || (ended < 0 && errno != EINTR)) break;
        if (Clock::now() >= deadline) {
            ::kill(FChild->Pid, SIGKILL);
            while (::waitpid(FChild->Pid, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FChild->Pid = -1;
}

std::unique_ptr<ByteStream> TakeStreamToStartingProgram() {
#ifdef __linux__
    // Killed with the program, also when it ends in the middle of a library call.
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter) std::_Exit(1);
#endif
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) std::_Exit(1);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return std::make_unique<SocketStream>(fd);
}

}  // namespace quillmark
