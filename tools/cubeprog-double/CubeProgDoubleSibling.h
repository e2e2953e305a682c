#pragma once
// The shared libraries that the sibling variants of the double need from their own folder,
// as the vendor's library needs those beside it. Which flavour a sibling is, is chosen when
// it is built (see CMakeLists.txt).
#include "VendorDeclarations.h"

// What the double names in its load line.
VENDOR_EXPORT const char* cubeprog_double_sibling_name();
// Defined by the double itself; the underlinked sibling uses it without naming the double
// as a dependency.
VENDOR_EXPORT const char* cubeprog_double_library_name();
// The two siblings of a cycle, each needing the other.
VENDOR_EXPORT const char* cubeprog_double_cycle_a();
VENDOR_EXPORT const char* cubeprog_double_cycle_b();
