#pragma once
// A progress bar: a measured position, or a marquee while the total is unknown.
#include <cstdint>

#include "Wnd.h"

namespace quillmark::wingui {

struct ProgressBar : Wnd {
    void Create(HWND parent, int id);
    // `current` of `total`; a total of 0 runs the marquee.
    void SetProgress(std::int32_t current, std::int32_t total);
    std::int32_t Position() const;
    std::int32_t Total() const;
    bool Marquee() const;
};

}  // namespace quillmark::wingui
