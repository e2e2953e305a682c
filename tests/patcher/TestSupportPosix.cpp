#include "TestSupportPosix.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TestSupport.h"

namespace quillmark::test {

std::string ReasonFileNotFound() { return std::strerror(ENOENT); }
std::string ReasonPathNotFound() { return std::strerror(ENOENT); }

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : FName(name) {
    if (const char* previous = ::getenv(name)) FPrevious = previous;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (FPrevious)
        ::setenv(FName.c_str(), FPrevious->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t limit) {
    FPreviousHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FPrevious);
    rlimit lowered = FPrevious;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FPrevious);
    ::signal(SIGXFSZ, FPreviousHandler);
}

std::optional<Account> NobodyAccount() {
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

std::string RunInChildProcess(const std::function<std::string()>& body, unsigned seconds) {
    int channel[2];
    if (::pipe(channel) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(seconds);
        const std::string result = body();
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t written = ::write(channel[1], result.data() + done, result.size() - done);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    // Read before waiting: a child with more text than the pipe holds would otherwise block
    // forever.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "(timed out)" : "(died)";
    return result;
}

bool BecomeAccount(const Account& account) {
    // setuid comes last, because it gives up the right to make the other two changes.
    return ::setgroups(0, nullptr) == 0 && ::setgid(account.Gid) == 0 && ::setuid(account.Uid) == 0;
}

}  // namespace quillmark::test
