#pragma once
// Test helpers that only POSIX systems offer.
#include <signal.h>
#include <sys/resource.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillmark::test {

// Sets an environment variable for the life of the object, then gives it back its old
// value, or unsets it if it was not set.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::string FName;
    std::optional<std::string> FPrevious;
};

// Sets LC_ALL for the life of the object, so the system encoding follows it.
class ScopedLocale : public ScopedEnvironment {
public:
    explicit ScopedLocale(const char* name) : ScopedEnvironment("LC_ALL", name) {}
};

// Files above the limit cannot be written: write() fails with EFBIG, as on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t limit);
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit();

private:
    rlimit FPrevious{};
    sighandler_t FPreviousHandler;
};

// The user and group ids of the unprivileged account "nobody", if the system has it.
struct Account {
    uid_t Uid;
    gid_t Gid;
};
std::optional<Account> NobodyAccount();

// In a child process: go on as the account; false when this process may not (only root
// may change user).
bool BecomeAccount(const Account& account);

// Runs `body` in a child process and gives back the text it returns. A child that does not
// finish within `seconds` is killed and gives "(timed out)"; one that dies gives "(died)".
std::string RunInChildProcess(const std::function<std::string()>& body, unsigned seconds = 60);

}  // namespace quillmark::test
