#pragma once
#include <QString>
#include <optional>

class QApplication;

// Answers --help and --version on standard output, before the toolkit starts (it needs a
// display, and the manual page is made from the help on a machine without one). Returns
// the exit status when one of them was given; nothing when the window is to open.
std::optional<int> AnswerInformationOption(int argc, char* argv[]);

// Gives the application its name, version and icon. No display name is set, so no box
// caption gets the title appended.
void PrepareApplication(QApplication& application);

// The running program's full path, with the platform's delimiters.
QString ExecutablePath();
