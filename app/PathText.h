#pragma once
// Small rules on path texts used by the window.
#include <QString>

// The settings file's path: the executable's path with the extension of its file name
// (from the last "." on) replaced by ".ini", or ".ini" appended when it has none.
QString SettingsPathFor(const QString& executablePath);

// Where the settings file is kept: beside the program (SettingsPathFor) when a file is
// there already or the program's folder takes new files, as for a portable copy;
// otherwise under the same name in the user's configuration folder.
QString SettingsFileLocation(const QString& executablePath);

// The folder path with one path delimiter at its end, added only when missing.
QString WithTrailingDelimiter(const QString& folder);

// True when the text, taken as it stands, names a file (not a folder); a link counts as
// its target.
bool NamesExistingFile(const QString& path);

// The running program's full path.
QString ExecutablePath();
