#include "ScreenReader.h"

#include <algorithm>

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr unsigned GlyphCount = 96, GlyphBytes = 5, GlyphWidth = 5, GlyphHeight = 8, CellWidth = 6;

struct Rectangle {
    unsigned x, y, width, height;
    bool Overlaps(unsigned px, unsigned py, unsigned w, unsigned h) const {
        return px < x + width && x < px + w && py < y + height && y < py + h;
    }
};
}  // namespace

ScreenReader::ScreenReader(std::span<const std::uint8_t> font) {
    if (font.size() < GlyphCount * GlyphBytes) throw Error("the font holds fewer than 96 glyphs");
    // From the last character down, so that of identical glyphs the lowest code wins.
    for (int c = GlyphCount - 1; c >= 0; --c) {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < GlyphBytes; ++i) mask = mask << 8 | font[c * GlyphBytes + i];
        FGlyphs[mask] = static_cast<char>(0x20 + c);
    }
}

std::optional<char> ScreenReader::Cell(const IndexedFrame& frame, unsigned x, unsigned y) const {
    if (x + GlyphWidth > frame.width || y + GlyphHeight > frame.height) return std::nullopt;
    const std::uint8_t background = x + GlyphWidth < frame.width ? frame.At(x + GlyphWidth, y) : frame.At(x, y);
    std::optional<std::uint8_t> foreground;
    std::uint64_t mask = 0;
    for (unsigned row = 0; row < GlyphHeight; ++row) {
        for (unsigned column = 0; column < GlyphWidth; ++column) {
            const std::uint8_t pixel = frame.At(x + column, y + row);
            mask <<= 1;
            if (pixel == background) continue;
            if (foreground && pixel != *foreground) return std::nullopt;  // a third colour: no text
            foreground = pixel;
            mask |= 1;
        }
    }
    const auto glyph = FGlyphs.find(mask);
    if (glyph == FGlyphs.end()) return std::nullopt;
    return glyph->second;
}

std::string ScreenReader::Read(const IndexedFrame& frame, unsigned x, unsigned y, unsigned count) const {
    std::string text;
    for (unsigned i = 0; i < count; ++i) text += Cell(frame, x + i * CellWidth, y).value_or('?');
    return text;
}

ScreenReader::Run ScreenReader::RunAt(const IndexedFrame& frame, unsigned x, unsigned y) const {
    // Start at the run's first glyph, stepping back over single blanks.
    const auto glyph_at = [&](unsigned at) {
        const auto cell = Cell(frame, at, y);
        return cell && *cell != ' ';
    };
    for (;;) {
        if (x >= CellWidth && glyph_at(x - CellWidth))
            x -= CellWidth;
        else if (x >= 2 * CellWidth && Cell(frame, x - CellWidth, y) == ' ' && glyph_at(x - 2 * CellWidth))
            x -= 2 * CellWidth;
        else
            break;
    }
    Run run{{x, y, {}}, 0};
    const auto first = Cell(frame, x, y);
    if (!first || *first == ' ') return run;
    run.text.text = *first;
    for (unsigned at = x + CellWidth;; at += CellWidth) {
        const auto next = Cell(frame, at, y);
        if (!next || (*next == ' ' && run.text.text.back() == ' ')) break;
        run.text.text += *next;
    }
    while (run.text.text.back() == ' ') run.text.text.pop_back();
    run.glyphs = static_cast<unsigned>(
        std::count_if(run.text.text.begin(), run.text.text.end(), [](char c) { return c != ' '; }));
    return run;
}

std::vector<ScreenReader::Text> ScreenReader::Lines(const IndexedFrame& frame) const {
    std::vector<Text> lines;
    std::vector<Rectangle> taken;
    const auto is_taken = [&taken](unsigned x, unsigned y, unsigned width = GlyphWidth) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const Rectangle& r) { return r.Overlaps(x, y, width, GlyphHeight); });
    };
    for (unsigned y = 0; y + GlyphHeight <= frame.height; ++y) {
        for (unsigned x = 0; x + GlyphWidth <= frame.width; ++x) {
            if (is_taken(x, y)) continue;
            Run best = RunAt(frame, x, y);
            if (best.glyphs == 0) continue;
            // Part of a glyph row can look like a glyph a few pixels off the text: of the
            // runs that overlap this one a little lower, the one with the most glyphs is the text.
            for (unsigned dy = 1; dy < GlyphHeight; ++dy)
                for (unsigned nx = x >= CellWidth ? x - CellWidth + 1 : 0; nx < x + CellWidth; ++nx)
                    if (!is_taken(nx, y + dy))
                        if (Run lower = RunAt(frame, nx, y + dy); lower.glyphs > best.glyphs) best = lower;
            const auto width = static_cast<unsigned>(best.text.text.size()) * CellWidth;
            // The chosen run may start left of the scan point or below it, so its full width has
            // to be checked against the runs already taken.
            if (is_taken(best.text.x, best.text.y, width)) continue;
            taken.push_back({best.text.x, best.text.y, width, GlyphHeight});
            lines.push_back(best.text);
        }
    }
    // A run found up to 7 rows below the scan row is stored early, so the order of discovery is
    // not yet top to bottom.
    std::sort(lines.begin(), lines.end(),
              [](const Text& a, const Text& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return lines;
}

std::optional<ScreenReader::Text> ScreenReader::Find(const IndexedFrame& frame, std::string_view text) const {
    for (const Text& line : Lines(frame)) {
        const std::size_t at = line.text.find(text);
        if (at != std::string::npos)
            return Text{line.x + static_cast<unsigned>(at) * CellWidth, line.y, std::string(text)};
    }
    return std::nullopt;
}

}  // namespace quillmark::sim
