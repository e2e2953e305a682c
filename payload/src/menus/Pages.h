#pragma once
// The information pages and the memory viewer: actions of the main list, each
// returning when the user leaves it with BACK.
#include "ListMenu.h"

void ShowSystemInfo(const ListActionArgs* args);
void OpenMemoryViewer(const ListActionArgs* args);
void ShowAbout(const ListActionArgs* args);
