#pragma once
class QApplication;

// The application's title: the main window's caption and the caption of the standard
// error report.
inline constexpr char kApplicationTitle[] = "Game & Watch - Quillmark";

// Gives the application its name, version and icon. No display name is set, so no box
// caption gets the title appended.
void PrepareApplication(QApplication& application);
