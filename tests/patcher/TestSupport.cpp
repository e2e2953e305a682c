#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "Error.h"
#include "PayloadLayout.h"

namespace quillmark::test {

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto temporary = std::filesystem::temp_directory_path();
    do {
        FPath = temporary / ("quillmark-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(FPath));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
        names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes StockImage() { return ReadBytes(QUILLMARK_STOCK_IMAGE_PATH); }

Bytes FakePayload(std::size_t length) {
    Bytes payload(length);
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    std::fill(payload.begin() + kEntryDataWordOffset, payload.begin() + kEntryDataWordOffset + 4, 0);
    std::fill(payload.begin() + kMenuConfigOffset, payload.begin() + kMenuConfigEnd, 0);
    std::copy(std::begin(contract::kMenuConfigMagic), std::end(contract::kMenuConfigMagic),
              payload.begin() + kMenuConfigOffset);
    payload[kMenuConfigVersionOffset] = contract::kMenuConfigVersion;
    return payload;
}

std::uint32_t WordAt(const Bytes& image, std::size_t offset) {
    // Little-endian: bytes 01 02 03 04 give 0x04030201. at() throws if the word runs past the end.
    return static_cast<std::uint32_t>(image.at(offset)) | static_cast<std::uint32_t>(image.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(image.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(image.at(offset + 3)) << 24;
}

ShellResult RunShellCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "popen failed"};
    std::string output;
    char buffer[512];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
    const int status = pclose(pipe);
    return {status, output};
}

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace quillmark::test
