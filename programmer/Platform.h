#pragma once
// Every operating-system difference the programmer code needs, behind one small interface:
// one implementation file per platform (PlatformPosix.cpp, PlatformWindows.cpp).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

// The process's current directory (UTF-8); empty when it cannot be read.
std::string GetWorkingDirectory();
// Makes a directory current; false when that fails.
bool ChangeWorkingDirectory(const std::string& directory);

// Opens the file for reading, sharing it with every other opener, and takes its size.
// On failure gives the system's reason; a folder is no file.
bool OpenedFileSize(const std::string& path, std::uint64_t& size, std::string& reason);

// True when the path names an existing file (not a folder), following links.
bool IsExistingFile(const std::string& path);

// The path made absolute against the current directory; an absolute one is kept.
std::string AbsolutePath(const std::string& path);

// The path as a program that takes its arguments in the ANSI code page can open it: on
// Windows the short (8.3) form of a path with characters outside ASCII, when the volume
// has one; elsewhere, and otherwise, the path itself.
std::string PathForAnsiProgram(const std::string& path);

// The full path of the program `name` (on Windows with ".exe" added) in the first
// absolute folder of PATH that holds it, or of "/usr/bin:/bin" when PATH is not set on
// POSIX systems; empty when it is nowhere there. The current folder and the program's own
// are never searched, nor any relative or empty entry.
std::string FindProgramOnPath(const std::string& name);

// True when the process's standard output is a terminal.
bool StandardOutputIsTerminal();

// Advice that differs by platform: how a probe becomes usable by this user, and how
// OpenOCD is installed.
extern const char kProbeAccessAdvice[];
extern const char kInstallOpenOcdAdvice[];

// The debug switch: the environment variable QUILLMARK_DEBUG_OUTPUT set to a non-empty
// value other than "0". It is a developer's aid, not a setting of the program.
inline bool DebugSwitchOn() {
    const char* value = std::getenv("QUILLMARK_DEBUG_OUTPUT");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// One line of debugger output, only while the debug switch is on: OutputDebugStringW on
// Windows, standard error elsewhere.
void DebugOutput(std::wstring_view line);

}  // namespace quillmark::platform
