#include "TestSupportPosix.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "TestSupport.h"

namespace quillmark::test {

std::string ReasonFileNotFound() { return std::strerror(ENOENT); }
std::string ReasonPathNotFound() { return std::strerror(ENOENT); }

ScopedLocale::ScopedLocale(const char* name) {
    const char* previous = ::getenv("LC_ALL");
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) previous_ = previous;
    ::setenv("LC_ALL", name, 1);
}

ScopedLocale::~ScopedLocale() {
    if (hadPrevious_)
        ::setenv("LC_ALL", previous_.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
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
