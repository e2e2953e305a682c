#pragma once
// What an input most likely is when it is not the known stock image, told from its bytes
// alone, with one line of advice for each finding.
#include <cstdint>
#include <span>
#include <string>

namespace quillmark {

enum class DumpVerdict {
    Stock,           // the known CRC-32
    Patched,         // the payload's reset vector and configuration block in place
    StockThenErased, // the stock image followed by erased flash (a whole-bank read)
    StockThenData,   // the stock image followed by other data (a bank read with a firmware behind it)
    NotADump,        // plainly another kind of file: a picture, an ELF file, text
    FailedRead,      // too short, not whole kilobytes, stopped early, or long stretches of one repeated word
    DifferentImage,  // a plausible Cortex-M vector table under another CRC-32
    Unknown,
};

struct DumpCheck {
    DumpVerdict Verdict;
    std::string Finding;  // "a failed read (every byte is FF)"
    std::string Advice;   // "dump again and check the wiring"; empty for the stock image
};

DumpCheck CheckDump(std::span<const std::uint8_t> image);

// The line that follows "wrong firmware": "This file looks like <finding>: <advice>".
std::string DumpHint(const DumpCheck& check);

}  // namespace quillmark
