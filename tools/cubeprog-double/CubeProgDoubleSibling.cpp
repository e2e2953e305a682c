#include "CubeProgDoubleSibling.h"

#if defined(CUBEPROG_DOUBLE_UNDERLINKED)
// Takes a symbol from the library that needs it: it cannot be loaded on its own.
const char* cubeprog_double_sibling_name() {
    return cubeprog_double_library_name() != nullptr ? CUBEPROG_DOUBLE_SIBLING_FILE : "";
}
#elif defined(CUBEPROG_DOUBLE_CYCLE_A)
const char* cubeprog_double_cycle_a() { return CUBEPROG_DOUBLE_SIBLING_FILE; }
const char* cubeprog_double_sibling_name() { return cubeprog_double_cycle_b(); }
#elif defined(CUBEPROG_DOUBLE_CYCLE_B)
const char* cubeprog_double_cycle_b() { return cubeprog_double_cycle_a(); }
#elif defined(CUBEPROG_DOUBLE_PLANTED)
const char* cubeprog_double_sibling_name() { return "planted"; }
#else
const char* cubeprog_double_sibling_name() { return CUBEPROG_DOUBLE_SIBLING_FILE; }
#endif
