#pragma once
// What an input most likely is when it is not the known stock image, told from its bytes
// alone, with one line of advice for each finding.
#include <cstdint>
#include <span>
#include <string>

#include "StockImage.h"

namespace quillmark {

enum class DumpVerdict {
    Stock,            // the known CRC-32
    Patched,          // 131072 bytes: the stock firmware with every patch word, this build's payload
    PatchedCut,       // the patch's marks in a file shorter than a patched image
    PatchedDamaged,   // the patch's marks, but patch words, the payload or the stock part are not whole
    PatchedThenMore,  // a whole patched image followed by more (a read of the whole flash bank)
    StockThenErased,  // the stock image followed by erased flash (a whole-bank read)
    StockThenData,    // the stock image followed by other data (a bank read with a firmware behind it)
    NotADump,         // plainly another kind of file: a picture, an ELF file, text
    FailedRead,       // too short, not whole kilobytes, stopped early, or long stretches of one repeated word
    DifferentImage,   // a plausible Cortex-M vector table under another CRC-32
    Unknown,
};

struct DumpCheck {
    DumpVerdict Verdict;
    std::string Finding;  // "a failed read (every byte is FF)"
    std::string Advice;   // "dump again and check the wiring"; empty for the stock image
};

// `payload` is the payload this build carries: a patched image holds it.
DumpCheck CheckDump(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload);

// A patched image, an image of the internal flash and the stock image are this long.
inline constexpr std::size_t kImageLength = contract::kStockImageLength;

// The line that follows "wrong firmware": "This file looks like <finding>: <advice>".
std::string DumpHint(const DumpCheck& check);

}  // namespace quillmark
