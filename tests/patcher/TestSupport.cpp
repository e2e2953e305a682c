#include "TestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "PayloadLayout.h"

namespace quillmark::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes StockImage() { return ReadBytes(QUILLMARK_STOCK_IMAGE_PATH); }

Bytes FakePayload(std::size_t length) {
    Bytes payload(length);
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    std::fill(payload.begin() + kEntryDataWordOffset, payload.begin() + kEntryDataWordOffset + 4, 0);
    std::fill(payload.begin() + kMenuConfigOffset, payload.begin() + kMenuConfigEnd, 0);
    payload[kMenuConfigOffset + 0] = 'C';
    payload[kMenuConfigOffset + 1] = 'F';
    payload[kMenuConfigOffset + 2] = 'G';
    payload[kMenuConfigOffset + 3] = 1;
    return payload;
}

std::uint32_t WordAt(const Bytes& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image.at(offset)) | static_cast<std::uint32_t>(image.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(image.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(image.at(offset + 3)) << 24;
}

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
