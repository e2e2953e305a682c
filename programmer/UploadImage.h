#pragma once
// The image an upload writes: read once, checked, and handed to the programmer as a
// private copy of the very bytes that were checked.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "DumpCheck.h"

namespace quillmark {

struct UploadImage {
    std::string Path;  // the file the user named
    std::vector<std::uint8_t> Bytes;
    DumpCheck Check;  // what the bytes are
};

// Reads the file once and tells what it holds (`payload`: the one this build carries).
// Refuses a file that is not kImageLength bytes long, whatever the user says: only a whole
// image of the internal flash is written at 08000000, for a longer one would reach past
// 0801FFFF into the next firmware and a shorter one leaves the stock firmware cut.
UploadImage ReadUploadImage(const std::string& path, std::span<const std::uint8_t> payload);

// "\"<path>\" looks like <finding>, not a patched image"
std::string NotPatchedText(const UploadImage& image);

}  // namespace quillmark
