#pragma once
// Path rules of the window: where the settings file lies, and whether a field's text names
// an existing file. Paths are UTF-8 texts.
#include <string>

namespace quillmark {

// The settings file's path: the executable's path with the extension of its file name
// (from the last "." on) replaced by ".ini", or ".ini" appended when it has none.
std::string SettingsPathFor(const std::string& executablePath);

// Where the settings file is kept: beside the program (SettingsPathFor) when a file is
// there already or the program's folder takes new files, as for a portable copy;
// otherwise, and always for a program started from its build tree (its folder's parent
// holds CMakeCache.txt) or installed by the system's packages, under the same name in the
// user's configuration folder. Empty when that is needed and there is none: then no
// settings are kept.
std::string SettingsFileLocation(const std::string& executablePath);

// True for a program that the system's packages installed (under /usr on Linux; none on
// Windows, whose programs come as portable copies): its folder takes no settings file,
// not even from root, for whom every folder takes new files.
bool InstalledBySystem(const std::string& executablePath);

// The information box of a run that keeps no settings, for want of a configuration folder.
std::string NoSettingsKeptText();

// True when a new file can be made in the folder; tried, since the permissions do not
// tell the whole story on every platform.
bool FolderTakesNewFiles(const std::string& folder);

// True when the text, taken as it stands, names a file (not a folder); a link counts as
// its target.
bool NamesExistingFile(const std::string& path);

}  // namespace quillmark
