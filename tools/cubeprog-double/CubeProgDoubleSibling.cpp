#include "CubeProgDoubleSibling.h"

const char* cubeprog_double_sibling_name() { return CUBEPROG_DOUBLE_SIBLING_FILE; }
