#pragma once
// What every fuzz target offers: libFuzzer calls LLVMFuzzerTestOneInput with each input it
// makes up, the corpus replay tests call it with every file of the target's corpus.
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace quillmark::fuzz {

// A property the input broke: says which and aborts, so that libFuzzer keeps the input and
// a replay test fails.
[[noreturn]] void Violated(std::string_view property, std::string_view detail = {});

inline void Require(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) Violated(property, detail);
}

}  // namespace quillmark::fuzz
