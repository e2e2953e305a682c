/*
 * Prints the broken property and any detail to stderr, then aborts the process.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace quillmark::fuzz {

void Violated(std::string_view property, std::string_view detail) {
    // The precision limits the read, as a string_view need not end in a zero.
    std::fprintf(stderr, "fuzz property violated: %.*s\n", static_cast<int>(property.size()), property.data());
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace quillmark::fuzz
