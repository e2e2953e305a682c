#pragma once
// A private copy of bytes in a file of its own, for a program that reads them by name.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillmark {

// The bytes in a new file inside a new folder of the system's temporary folder that only
// this user may enter (POSIX: mode 0700, the file 0600; Windows: an access list for this
// user alone). The path holds ASCII characters only, so that any program can open it
// whatever its text conversion. File and folder go when the object ends; on POSIX systems
// a new copy also removes those that runs ended at once have left (their process is gone).
// Fails with "Cannot create file \"<path>\". <reason>".
class PrivateCopy {
public:
    explicit PrivateCopy(std::span<const std::uint8_t> bytes);
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    ~PrivateCopy();

    const std::string& Path() const { return FPath; }

private:
    std::string FFolder;
    std::string FPath;
};

// True when every byte of the text is a printable ASCII character.
inline bool IsPlainAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace quillmark
