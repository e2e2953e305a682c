/*
 * Defines the block with its marker, version 1 and empty rows.
 */
#include "MenuConfig.h"

extern "C" __attribute__((section(".menu_config"), used))
const volatile TMenuConfig MenuConfig = {{'C', 'F', 'G'}, 1, {}, {}};
