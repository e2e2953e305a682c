#pragma once

// The main list "HOMEBREW MENU"; returns when the user leaves it with BACK.
void RunMainList();
