#include "CubeProgDoubleSibling.h"

const char* cubeprog_double_sibling_name() { return "libcubeprog-double-sibling.so"; }
