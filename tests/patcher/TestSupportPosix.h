#pragma once
// Test helpers that only POSIX systems offer.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace quillmark::test {

// Sets LC_ALL for the life of the object, so the system encoding follows it.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale();

private:
    std::string previous_;
    bool hadPrevious_;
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
