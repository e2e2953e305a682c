#pragma once
// Paths as the program's texts hold them (UTF-8), and the folders the program keeps its
// files in: the user's configuration, data and backup folders and the program's own path.
// One implementation file per platform (PathsPosix.cpp, PathsWindows.cpp) beside Paths.cpp.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmark {

// The delimiter this platform puts between folders: "\" on Windows, "/" elsewhere.
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif
// "/" separates folders everywhere, "\" on Windows as well.
constexpr bool IsPathDelimiter(char c) { return c == '/' || c == kPathDelimiter; }

// The folder path with one path delimiter at its end, added only when missing.
std::string WithTrailingDelimiter(const std::string& folder);

// The standard library takes a UTF-8 path as such only through char8_t.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// A folder that depends on neither the current drive nor the current directory: a drive
// letter with its root ("C:\folder"), or a network share ("\\server\share").
bool IsAbsoluteFolder(std::wstring_view folder);
#else
// The user's home folder, absolute, with a trailing delimiter: HOME, else the user's
// password entry; empty when neither gives an absolute folder.
std::string HomeFolder();
#endif

// The user's configuration folder of this program: ~/.config/quillmark (or
// $XDG_CONFIG_HOME/quillmark) on Linux, %APPDATA%\Quillmark on Windows. Empty without
// an absolute home folder (HOME, the user's passwd entry) or APPDATA: a relative folder
// would count from wherever the program was started.
std::string UserConfigurationFolder();

// The user's data folder of this program, absolute, without a trailing delimiter:
// $XDG_DATA_HOME/quillmark or ~/.local/share/quillmark, %LOCALAPPDATA%\Quillmark on
// Windows. Empty when neither gives an absolute folder, for the same reason.
std::string UserDataFolder();

// Where backups of a device are kept: the user's data folder's backups/; empty when the
// user has none.
std::string BackupFolder();

// The full path of the running program (UTF-8); empty when it cannot be read.
std::string RunningProgramPath();

}  // namespace quillmark
