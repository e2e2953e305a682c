#pragma once
// The operating-system differences the desktop programs share, behind one small interface:
// one implementation file per platform (PlatformPosix.cpp, PlatformWindows.cpp). Loading
// the vendor's library is the programmer's own (ProgrammerPlatform.h).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quillmark::platform {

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

// A command line for the user's usual shell that copies the first `count` bytes of the
// file `from` into the file `to`, both named relative to the current folder, for advice
// the user can copy.
std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to);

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
