#pragma once
// Identifiers shared by the resource script and the program.
#define QUILLMARK_ICON 1
