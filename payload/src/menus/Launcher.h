#pragma once
#include "ListMenu.h"

// The "LAUNCHER" entry: lists the firmware rows and the ELF and GWX files of the
// file system areas, and starts the one chosen. Returns when the user leaves.
void OpenLauncher(const ListActionArgs* args);
