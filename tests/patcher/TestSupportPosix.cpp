#include "TestSupportPosix.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "TestSupport.h"

namespace quillmark::test {

std::string ReasonFileNotFound() { return std::strerror(ENOENT); }
std::string ReasonPathNotFound() { return std::strerror(ENOENT); }

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* previous = ::getenv(name)) previous_ = previous;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t limit) {
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
}

}  // namespace quillmark::test
