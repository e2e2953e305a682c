#pragma once
// Test helpers that only POSIX systems offer.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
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
    std::string name_;
    std::optional<std::string> previous_;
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
    rlimit previous_{};
    sighandler_t previousHandler_;
};

}  // namespace quillmark::test
