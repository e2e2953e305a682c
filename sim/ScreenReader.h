#pragma once
// Reads the text on the payload's 8-bit screen by matching the payload's own 5 x 8 glyphs
// cell by cell: a cell's set pixels are those that differ from its background, the colour
// of its sixth column, which text drawing never writes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Screen.h"

namespace quillmark::sim {

class ScreenReader {
public:
    // `font`: 96 glyphs of 5 bytes for the characters 0x20-0x7F, 40 bits each taken from
    // the first byte's most significant bit on, row by row.
    explicit ScreenReader(std::span<const std::uint8_t> font);

    // `count` cells from (x, y); '?' for a cell that no glyph matches.
    std::string Read(const IndexedFrame& frame, unsigned x, unsigned y, unsigned count) const;

    struct Text {
        unsigned x, y;
        std::string text;
        bool operator==(const Text&) const = default;
    };
    // Every run of text on the screen, top to bottom, left to right; runs go on across
    // single blank cells. Without the screen's layout a lone glyph that is a shifted copy
    // of another (a "-" seen three rows higher as "_") can be misplaced; Read() at the
    // known place is exact.
    std::vector<Text> Lines(const IndexedFrame& frame) const;
    // The first place where `text` stands, searching as Lines does.
    std::optional<Text> Find(const IndexedFrame& frame, std::string_view text) const;

private:
    struct Run {
        Text text;
        unsigned glyphs;  // cells other than blanks
    };
    // The run of text that holds a glyph at (x, y); no glyphs when there is none.
    Run RunAt(const IndexedFrame& frame, unsigned x, unsigned y) const;
    std::optional<char> Cell(const IndexedFrame& frame, unsigned x, unsigned y) const;
    std::unordered_map<std::uint64_t, char> FGlyphs;  // 40-bit pixel mask -> character
};

}  // namespace quillmark::sim
