#pragma once
// The operating-system differences only the programmer code has: loading the vendor's
// library, and advice that differs by platform. One implementation file per platform
// (ProgrammerPlatformPosix.cpp, ProgrammerPlatformWindows.cpp); the rest of the platform
// is core/Platform.h.
#include <string>

namespace quillmark::platform {

using LibraryHandle = void*;

// Loads a shared library from its full path (UTF-8), with the libraries it needs from its
// own folder; null when it cannot be loaded, and then `reason` holds the loader's words.
LibraryHandle OpenSharedLibrary(const std::string& path, std::string& reason);
// Called first at program start: libraries that the process loads later by their name
// alone are looked for in the system's folder and a loaded vendor library's folder, not in
// the program's folder, the current directory or PATH (on Windows; elsewhere the loader
// does not look there unasked).
void RestrictLibrarySearch();
// The address of an exported symbol, matched exactly; null when the library lacks it.
void* FindSymbol(LibraryHandle library, const char* name);
void CloseSharedLibrary(LibraryHandle library);

// Advice that differs by platform: how a probe becomes usable by this user, and how
// OpenOCD is installed.
extern const char kProbeAccessAdvice[];
extern const char kInstallOpenOcdAdvice[];

}  // namespace quillmark::platform
