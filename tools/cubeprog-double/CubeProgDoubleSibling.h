#pragma once
// A shared library that the sibling variant of the double needs from its own folder.
#include "VendorDeclarations.h"

VENDOR_EXPORT const char* cubeprog_double_sibling_name();
