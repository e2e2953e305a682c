#pragma once
#include <QString>

class QApplication;

// Gives the application its name, version and icon. No display name is set, so no box
// caption gets the title appended.
void PrepareApplication(QApplication& application);

// The running program's full path, with the platform's delimiters.
QString ExecutablePath();
